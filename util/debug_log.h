// The debug log: one append-only diagnostics file shared by the whole program.
#pragma once

// Verbosity, default 1. Errors need a level above 0, warnings, banners and traces of user actions
// above 1, verbose traces above 2.
extern int debug_level;

// Levels a message needs to be written, as tested at the call sites.
constexpr int log_errors = 0;   // written when debug_level > 0
constexpr int log_warnings = 1; // written when debug_level > 1
constexpr int log_verbose = 2;  // written when debug_level > 2

// What the log may hold on disk. A day of play at the default level writes a few kilobytes and at
// the verbose level a few megabytes, so only a flooding server or weeks of verbose runs reach
// these.
// A file already larger than this when it is opened is renamed to its name + ".old" (replacing
// the one before) and a new file is started: one generation is kept beside the current one.
constexpr long long debug_log_rotate_bytes = 16ll << 20;
// While open, the file never grows past this: the message that would pass it is replaced by one
// last line saying so, and nothing more is written until a file is opened again. With the
// rotation this bounds both files together to twice the cap.
constexpr long long debug_log_max_bytes = 32ll << 20;

// Flag categories of vorn_client_debug_log_flagged.
constexpr int log_category_verbose = 256;

// Modules named by callers of vorn_client_debug_log_flagged (never written).
enum log_module {
    log_module_support = 1,
    log_module_network = 2,
    log_module_http = 3,
    log_module_tls = 5,
    log_module_xml = 6,
    log_module_threads = 7,
    log_module_ogg = 8,
    log_module_pool = 9,
    log_module_downloader = 11,
    log_module_manifest = 12,
    log_module_debug_log = 70,
    log_module_config_directory = 71,
};

// Appends the formatted text exactly as formatted and flushes. Opens the file lazily.
void vorn_client_debug_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes message and "\n" when the category passes: 0 never, bit 256 above level 2, else above 0.
void vorn_client_debug_log_flagged(const char* message, int category, int module);

// Writes when debug_level > above (one of log_errors, log_warnings, log_verbose).
void vorn_log_if(int above, const char* format, ...) __attribute__((format(printf, 2, 3)));

void vorn_client_set_autoopen_debug_logfile_name(const char* name);
void vorn_client_set_debug_logfile_name(const char* path);
void vorn_client_debug_logfile_close();
void vorn_client_try_open_debug_logfile();

bool debug_logfile_is_open();
// Both run the lazy open first.
const char* debug_logfile_path(); // the explicit path, or null
bool debug_logfile_failed();

// Opens path for appending the way every log file is opened: never through a symbolic link,
// never blocking on a FIFO or device, only a regular file owned by this user; a new file gets
// mode 0600. Returns a descriptor or -1 (errno set).
int open_log_file_for_append(const char* path);

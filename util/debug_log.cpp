// The debug log: lazy open, the level tests, the bounds on its size and the safe opener of log
// files.
#include "util/debug_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int debug_level = 1;

namespace {

// The download and sound-pack threads write too; one lock keeps each call's text and flush whole
// and keeps the open/close state consistent.
std::recursive_mutex log_mutex;

FILE* log_file = nullptr;
char* explicit_path = nullptr;
char* autoopen_name = nullptr;
bool open_failed = false;
// Bytes in the open file: its size when opened plus what this process wrote since.
long long log_bytes = 0;
// The hard cap was reached: the closing line is written and nothing follows it.
bool log_full = false;

constexpr int max_log_path = 5999;

void replace_owned(char*& slot, const char* value) {
    free(slot);
    slot = value ? strdup(value) : nullptr;
}

void lazy_open() {
    if (log_file || open_failed)
        return;
    if (explicit_path) {
        vorn_client_try_open_debug_logfile();
    } else if (autoopen_name) {
        // Built like every other path: at most 5999 characters, the rest cut.
        char path[max_log_path + 1];
        snprintf(path, sizeof path, "/tmp/%s", autoopen_name);
        replace_owned(explicit_path, path);
        vorn_client_try_open_debug_logfile();
    }
}

} // namespace

int open_log_file_for_append(const char* path) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

namespace {

// Most messages fit this, so they are formatted once; a longer one is measured here and
// formatted again straight into the stream.
constexpr int formatted_buffer = 2048;

void write_formatted(const char* format, va_list args) {
    std::lock_guard<std::recursive_mutex> lock(log_mutex);
    if (!log_file && open_failed)
        return;
    lazy_open();
    if (!log_file || log_full)
        return;
    char text[formatted_buffer];
    va_list measure;
    va_copy(measure, args);
    const int length = vsnprintf(text, sizeof text, format, measure);
    va_end(measure);
    if (length < 0)
        return;
    if (log_bytes + length > debug_log_max_bytes) {
        log_full = true;
        const int closing =
            fprintf(log_file,
                    "vorn_client_debug_log() - logfile reached its limit of %lld bytes, nothing "
                    "more is written to it.\n",
                    debug_log_max_bytes);
        log_bytes += closing > 0 ? closing : 0;
        fflush(log_file);
        return;
    }
    if (length < (int)sizeof text)
        fwrite(text, 1, (size_t)length, log_file);
    else
        vfprintf(log_file, format, args);
    log_bytes += length;
    fflush(log_file);
}

// A file past debug_log_rotate_bytes is renamed to path + ".old" and a new one opened in its
// place. Only the file behind fd is moved (rename never follows a link, and a path that no longer
// names that file is left alone); when it cannot be moved, the big file is appended to and the
// hard cap still holds. Returns the descriptor to write to.
int rotate_if_large(int fd, const char* path) {
    struct stat opened, named;
    if (fstat(fd, &opened) != 0 || opened.st_size <= debug_log_rotate_bytes)
        return fd;
    if (lstat(path, &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return fd;
    const std::string old_path = std::string(path) + ".old";
    if (rename(path, old_path.c_str()) != 0)
        return fd;
    const int fresh = open_log_file_for_append(path);
    if (fresh < 0)
        return fd; // keep writing to the moved file rather than lose the log
    close(fd);
    return fresh;
}

} // namespace

void vorn_client_debug_log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_formatted(format, args);
    va_end(args);
}

void vorn_log_if(int above, const char* format, ...) {
    if (debug_level <= above)
        return;
    va_list args;
    va_start(args, format);
    write_formatted(format, args);
    va_end(args);
}

void vorn_client_debug_log_flagged(const char* message, int category, int /*module*/) {
    if (category == 0)
        return;
    if (category & log_category_verbose) {
        if (debug_level <= 2)
            return;
    } else if (debug_level <= 0) {
        return;
    }
    vorn_client_debug_log("%s\n", message ? message : "(null)");
}

namespace {

// Naming a file is refused while one is open; otherwise the new name replaces both old ones and
// a past failure is forgotten.
void set_log_name(const char* refused_message, const char* autoopen, const char* path) {
    std::lock_guard<std::recursive_mutex> lock(log_mutex);
    if (log_file) {
        vorn_client_debug_log_flagged(refused_message, 4, log_module_debug_log);
        return;
    }
    replace_owned(explicit_path, path);
    replace_owned(autoopen_name, autoopen);
    open_failed = false;
}

} // namespace

void vorn_client_set_autoopen_debug_logfile_name(const char* name) {
    set_log_name("Error in vorn_client_set_autoopen_debug_logfile_name(), logfile already open.",
                 name, nullptr);
}

void vorn_client_set_debug_logfile_name(const char* path) {
    set_log_name("Error in vorn_client_set_debug_logfile_name(), logfile already open.", nullptr,
                 path);
}

void vorn_client_debug_logfile_close() {
    std::lock_guard<std::recursive_mutex> lock(log_mutex);
    if (!log_file) {
        vorn_client_debug_log_flagged(
            "Error in vorn_client_debug_logfile_close(), no logfile open.", 4,
            log_module_debug_log);
        return;
    }
    fclose(log_file);
    log_file = nullptr;
    replace_owned(explicit_path, nullptr);
    replace_owned(autoopen_name, nullptr);
    open_failed = false;
}

void vorn_client_try_open_debug_logfile() {
    std::lock_guard<std::recursive_mutex> lock(log_mutex);
    if (log_file) {
        vorn_client_debug_log_flagged(
            "Error in vorn_client_try_open_debug_logfile(), logfile already open.", 4,
            log_module_debug_log);
        return;
    }
    const char* shown = explicit_path ? explicit_path : "(null)";
    int fd = explicit_path ? open_log_file_for_append(explicit_path) : -1;
    if (fd >= 0)
        fd = rotate_if_large(fd, explicit_path);
    struct stat opened;
    log_bytes = fd >= 0 && fstat(fd, &opened) == 0 ? (long long)opened.st_size : 0;
    log_full = false;
    if (fd >= 0) {
        log_file = fdopen(fd, "ab");
        if (!log_file)
            close(fd);
    }
    if (log_file) {
        open_failed = false;
        if (debug_level > 2)
            vorn_client_debug_log("vorn_client_try_open_debug_logfile() opened logfile '%s'\n",
                                  shown);
    } else {
        // Written nowhere, since no file is open; kept for a log opened later by another path.
        open_failed = true;
        if (debug_level > 2)
            vorn_client_debug_log(
                "vorn_client_try_open_debug_logfile() failed to open logfile '%s'\n", shown);
    }
}

bool debug_logfile_is_open() {
    std::lock_guard<std::recursive_mutex> lock(log_mutex);
    return log_file != nullptr;
}

const char* debug_logfile_path() {
    std::lock_guard<std::recursive_mutex> lock(log_mutex);
    lazy_open();
    return explicit_path;
}

bool debug_logfile_failed() {
    std::lock_guard<std::recursive_mutex> lock(log_mutex);
    lazy_open();
    return open_failed;
}

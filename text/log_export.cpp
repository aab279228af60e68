// The log export: each byte of a run is a character of its own value, written as the client
// shows it (tab, line feed, carriage return and 32-126 as they are, other control characters as
// ".", bytes above 126 as "." and the byte), escaped for HTML where it must be.
#include "text/log_export.h"

#include "text/ansi_display_core.h"
#include "util/debug_log.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Output goes through a buffer of its own so that a long log is a few large writes.
class log_writer {
  public:
    explicit log_writer(FILE* file) : file(file) {}
    ~log_writer() { flush(); }

    void put(char c) {
        if (used == sizeof buffer)
            flush();
        buffer[used++] = c;
    }
    void put(const char* text) {
        while (*text)
            put(*text++);
    }
    // A run's bytes as the client shows them; html escapes <, > and &.
    void run(std::string_view text, bool html) {
        for (const char ch : text) {
            const unsigned char c = (unsigned char)ch;
            if (c == '\t' || c == '\n' || c == '\r' || (c >= 32 && c <= 126)) {
                if (html && c == '<')
                    put("&lt;");
                else if (html && c == '>')
                    put("&gt;");
                else if (html && c == '&')
                    put("&amp;");
                else
                    put((char)c);
            } else if (c < 32) {
                put('.');
            } else {
                put('.');
                put((char)c);
            }
        }
    }
    bool flush() {
        if (used > 0 && fwrite(buffer, 1, used, file) != used)
            failed = true;
        used = 0;
        return !failed;
    }
    bool ok() { return flush() && fflush(file) == 0 && !ferror(file); }

  private:
    FILE* file;
    char buffer[65536];
    size_t used = 0;
    bool failed = false;
};

// The classes' rules always carry the default scheme's colors: dim, normal and bright of white,
// red, yellow, green, cyan, blue and purple.
struct class_rule {
    const char* selector;
    int rgb;
};
constexpr class_rule class_rules[21] = {
    {".dwhite  ", 0x606060}, {".white   ", 0xa0a0a0}, {".bwhite  ", 0xffffff},
    {".dred    ", 0x550000}, {".red     ", 0xaa0000}, {".bred    ", 0xff5555},
    {".dyellow ", 0x774000}, {".yellow  ", 0xaa8800}, {".byellow ", 0xffff55},
    {".dgreen  ", 0x005500}, {".green   ", 0x00aa00}, {".bgreen  ", 0x55ff55},
    {".dcyan   ", 0x008060}, {".cyan    ", 0x0080aa}, {".bcyan   ", 0x40ffff},
    {".dblue   ", 0x000088}, {".blue    ", 0x0000cc}, {".bblue   ", 0x5050ff},
    {".dpurple ", 0x550088}, {".purple  ", 0xaa00cc}, {".bpurple ", 0xff40ff},
};

constexpr int bright_flag = 4, dim_flag = 8;

} // namespace

const char* html_class_of(int code, int flags) {
    static const char* const names[7][3] = {
        {"bwhite", "white", "dwhite"}, {"bred", "red", "dred"},
        {"bgreen", "green", "dgreen"}, {"byellow", "yellow", "dyellow"},
        {"bblue", "blue", "dblue"},    {"bpurple", "purple", "dpurple"},
        {"bcyan", "cyan", "dcyan"},
    };
    int row;
    if (code == 0 || code == 0x37)
        row = 0;
    else if (code >= 0x31 && code <= 0x36)
        row = code - 0x30;
    else {
        vorn_log_if(log_warnings, "error in render_get_html_color() - bad color '%d'?\n", code);
        return "bogus";
    }
    const int column = (flags & bright_flag) ? 0 : (flags & dim_flag) ? 2 : 1;
    return names[row][column];
}

// The first line of a log whose session outgrew the scrollback's memory ceiling.
const char* const dropped_start_note =
    "[The start of this session was dropped from the scrollback to keep it within its memory "
    "limit: this log begins later.]\n";

log_snapshot take_log_snapshot(const ansi_display_core& display) {
    log_snapshot snapshot;
    size_t bytes = 0;
    display.for_each_run(
        [&bytes](std::string_view text, const vorn_run_style&) { bytes += text.size(); });
    snapshot.text.reserve(bytes);
    // Pieces received in one color and attributes one after another make one run, as they were
    // one run on screen, and keep the color code of the first: after white text, "ESC[0m" (code
    // 0, the same white) goes on in the same span.
    int last_rgb = -1;
    display.for_each_run([&](std::string_view text, const vorn_run_style& style) {
        if (text.empty())
            return;
        snapshot.text.append(text.data(), text.size());
        if (!snapshot.runs.empty() && last_rgb == style.rgb &&
            snapshot.runs.back().flags == style.flags) {
            snapshot.runs.back().length += text.size();
            return;
        }
        snapshot.runs.push_back({text.size(), style.code, style.flags});
        last_rgb = style.rgb;
    });
    snapshot.start_dropped = display.start_dropped();
    return snapshot;
}

bool write_text_log(const log_snapshot& snapshot, FILE* file) {
    log_writer out(file);
    if (snapshot.start_dropped)
        out.put(dropped_start_note);
    size_t at = 0;
    for (const log_snapshot::run& r : snapshot.runs) {
        out.run(std::string_view(snapshot.text.data() + at, r.length), false);
        at += r.length;
    }
    return out.ok();
}

bool write_html_log(const log_snapshot& snapshot, FILE* file, time_t now) {
    log_writer out(file);
    char line[160];
    out.put("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n");
    out.put("<html>\n<head>\n<title>Mire Vale Logfile - ");
    out.put(ctime(&now));
    out.put("</title>\n");
    out.put("<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n");
    out.put("<style type=\"text/css\">\n");
    out.put("body     {background-color:#000000}\n");
    for (const class_rule& r : class_rules) {
        snprintf(line, sizeof line, "%s{color:%06x}\n", r.selector, r.rgb);
        out.put(line);
    }
    out.put("</style>\n");
    out.put("</head>\n");
    out.put("<body><pre><tt>\n");
    // The note gets a class of its own colour: outside a span it would be the page's default
    // black on the black body.
    if (snapshot.start_dropped) {
        out.put("<span class=\"white\">");
        out.run(dropped_start_note, true);
        out.put("</span>");
    }
    size_t at = 0;
    for (const log_snapshot::run& r : snapshot.runs) {
        out.put("<span class=\"");
        out.put(html_class_of(r.code, r.flags));
        out.put("\">");
        out.run(std::string_view(snapshot.text.data() + at, r.length), true);
        out.put("</span>");
        at += r.length;
    }
    out.put("\n</tt></pre></body>\n</html>\n");
    return out.ok();
}

bool write_text_log(const ansi_display_core& display, FILE* file) {
    return write_text_log(take_log_snapshot(display), file);
}

bool write_html_log(const ansi_display_core& display, FILE* file, time_t now) {
    return write_html_log(take_log_snapshot(display), file, now);
}

std::string save_logfile(const ansi_display_core& display, const std::string& path,
                         log_format format, time_t now) {
    return save_logfile(take_log_snapshot(display), path, format, now);
}

std::string save_logfile(const log_snapshot& snapshot, const std::string& path, log_format format,
                         time_t now) {
    FILE* file = fopen(path.c_str(), "w");
    if (!file)
        return "\n\nError - unable to open file '" + path + "'.\nLogfile was not saved!\n\n";
    const bool written = format == log_format::plain_text ? write_text_log(snapshot, file)
                                                          : write_html_log(snapshot, file, now);
    const bool closed = fclose(file) == 0;
    if (!written || !closed) {
        // A half-written file is not kept as if it were the log.
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            unlink(path.c_str());
        vorn_log_if(log_errors, "save_logfile() - writing '%s' failed.\n", path.c_str());
        return "\n\nError - unable to write file '" + path + "'.\nLogfile was not saved!\n\n";
    }
    return std::string(format == log_format::plain_text ? "\n\nPlain text log saved to file '"
                                                        : "\n\nHTML log saved to file '") +
           path + "'.\n\n";
}

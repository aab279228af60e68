// Saving the main window's scrollback: every run kept since the last clear, with the bytes as
// received, as an HTML page that keeps the colors or as plain text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

class ansi_display_core;

// The file formats of the save dialog's filter, in its order.
enum class log_format { html = 0, plain_text = 1 };

// What a saved log needs of the pane, copied at once so that the file can be written on another
// thread while the pane goes on taking text (and dropping its oldest past its ceiling).
struct log_snapshot {
    struct run {
        size_t length;
        int code;
        int flags;
    };
    std::string text; // the runs' text back to back
    std::vector<run> runs;
    bool start_dropped = false;
};
log_snapshot take_log_snapshot(const ansi_display_core& display);
bool write_text_log(const log_snapshot& snapshot, FILE* file);
bool write_html_log(const log_snapshot& snapshot, FILE* file, time_t now);
std::string save_logfile(const log_snapshot& snapshot, const std::string& path, log_format format,
                         time_t now);

// Both write every run in order (after a note when the oldest text of the session was dropped to
// stay within the scrollback's ceiling); false when a write failed.
bool write_text_log(const ansi_display_core& display, FILE* file);
// now is the time in the page's title.
bool write_html_log(const ansi_display_core& display, FILE* file, time_t now);

// The class of a run in the HTML page from its color code and attribute flags; "bogus" (logged)
// for a code that is no color.
const char* html_class_of(int code, int flags);

// Writes the log to path (a file system name, used as it is) and returns the message for the
// main window: where it was saved, or that it was not. A failed write leaves no file behind
// (a device such as /dev/full is left alone).
std::string save_logfile(const ansi_display_core& display, const std::string& path,
                         log_format format, time_t now);

// screen_reader_feed: lines joined into one announcement a tick, paced by their length.
#include "app/screen_reader_feed.h"

#include "util/client_text.h"

#include <utility>

screen_reader_feed::screen_reader_feed(std::function<void(const std::string&)> announce)
    : announce(std::move(announce)) {}

void screen_reader_feed::set_active(bool on) {
    if (on == lines.active())
        return;
    lines.set_active(on);
    quiet_from_ms = 0;
}

void screen_reader_feed::tick(int64_t now_ms) {
    if (!lines.active())
        return;
    lines.tick();
    speech_queue& waiting = lines.completed();
    if (waiting.empty() || now_ms < quiet_from_ms)
        return;
    std::string text, line;
    while (waiting.next(&line)) {
        if (!text.empty())
            text += line_separator;
        text += line;
    }
    announce(text);
    quiet_from_ms = now_ms + (int64_t)text.size() * 1000 / chars_per_second;
}

bool screen_reader_feed::client_line(const std::string& line) {
    if (!lines.active() || line.empty())
        return false;
    lines.completed().push(latin1_to_utf8(line));
    return true;
}

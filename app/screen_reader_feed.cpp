// screen_reader_feed: lines joined into one announcement a tick, paced by their length.
#include "app/screen_reader_feed.h"

#include "util/client_text.h"

#include <utility>

screen_reader_feed::screen_reader_feed(std::function<void(const std::string&)> announce)
    : announce(std::move(announce)) {
    // The review keys are the screen reader's own, over the panes.
    lines.keep_review_lines(false);
}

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
    // The screen reader has no voice of Kestrel's to cut into: an interrupting channel's lines
    // are announced as any other, in turn.
    waiting.absorb(lines.urgent());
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

bool screen_reader_feed::tick_has_work(int64_t now_ms) const {
    return lines.active() &&
           (lines.partial_line_waits() ||
            ((!lines.completed().empty() || !lines.urgent().empty()) && now_ms >= quiet_from_ms));
}

int64_t screen_reader_feed::due_in_ms(int64_t now_ms) const {
    if (!lines.active() || (lines.completed().empty() && lines.urgent().empty()))
        return -1;
    return now_ms >= quiet_from_ms ? 0 : quiet_from_ms - now_ms;
}

bool screen_reader_feed::say_now(const std::string& words) {
    if (!lines.active() || words.empty())
        return false;
    announce(words);
    return true;
}

bool screen_reader_feed::client_line(const std::string& line) {
    if (!lines.active() || line.empty())
        return false;
    lines.completed().push(latin1_to_utf8(line));
    return true;
}

// notifications: one notification a channel per coalescing window, the rest counted.
#include "services/notifications.h"

#include <algorithm>

// The cut is made at the largest character boundary at or below bytes. For example, "aé" is the
// bytes 61 C3 A9; with bytes = 2, text[2] is A9, a continuation byte, so end steps back to 1 and
// the result is "a". Text that already fits is returned whole.
std::string cut_utf8(const std::string& text, size_t bytes) {
    if (text.size() <= bytes)
        return text;
    size_t end = bytes;
    // Back to the start of a character: continuation bytes are 10xxxxxx.
    while (end > 0 && ((unsigned char)text[end] & 0xC0) == 0x80)
        end--;
    return text.substr(0, end);
}

// Only a count of exactly 1 takes the singular; any other count, 0 included, takes the plural.
std::string notification_coalescer::count_text(uint64_t lines, const std::string& channel) {
    return std::to_string(lines) + (lines == 1 ? " new line in " : " new lines in ") + channel;
}

bool notification_coalescer::line(const std::string& channel, const std::string& text,
                                  int64_t now_ms, desktop_notice* out) {
    // Channels are keyed by the cut name, so two channels whose names agree in their first
    // max_title_bytes bytes share one window and one count.
    const std::string name = cut_utf8(channel, max_title_bytes);
    auto found = channels.find(name);
    if (found == channels.end()) {
        if (channels.size() >= max_channels) {
            // The channel quiet the longest makes room; its counted lines are not raised.
            auto oldest = std::min_element(channels.begin(), channels.end(),
                                           [](const auto& a, const auto& b) {
                                               return a.second.quiet_until < b.second.quiet_until;
                                           });
            channels.erase(oldest);
        }
        found = channels.emplace(name, channel_state{}).first;
    }
    channel_state& state = found->second;
    // For example, a first line at 1000 raises a notification and sets quiet_until to 11000. A
    // line at 5000 is only counted. A line at 11000 raises its own notification and resets the
    // count, so lines counted but not yet raised by tick are folded into it.
    if (now_ms < state.quiet_until) {
        state.counted++;
        return false;
    }
    state.quiet_until = now_ms + coalesce_ms;
    state.counted = 0;
    out->title = name;
    out->body = cut_utf8(text, max_body_bytes);
    return true;
}

// For example, lines at 0, 2000 and 3000 leave counted = 2 and quiet_until = 10000. A tick at
// 10000 emits "2 new lines in chat" and opens a new window until 20000, so lines in that window
// are counted again.
void notification_coalescer::tick(int64_t now_ms, std::vector<desktop_notice>* out) {
    for (auto& [name, state] : channels) {
        if (state.counted == 0 || now_ms < state.quiet_until)
            continue;
        out->push_back({name, count_text(state.counted, name)});
        state.counted = 0;
        state.quiet_until = now_ms + coalesce_ms;
    }
}

bool notification_coalescer::has_work() const {
    return std::any_of(channels.begin(), channels.end(),
                       [](const auto& c) { return c.second.counted > 0; });
}

// This is the smallest quiet_until among channels with counted lines. It can already be in the
// past when tick has not run since.
int64_t notification_coalescer::next_deadline() const {
    int64_t next = -1;
    for (const auto& [name, state] : channels)
        if (state.counted > 0 && (next < 0 || state.quiet_until < next))
            next = state.quiet_until;
    return next;
}

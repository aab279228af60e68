// channel_ear: lines per channel, the chosen channel and its texts.
#include "app/channel_ear.h"

#include "util/client_text.h"
#include "util/debug_log.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const all_channels = "(all)";

std::string channel_name(const char* channel) {
    // A null channel gives the empty name. The name is cut at max_name_bytes bytes, so two names
    // that share their first max_name_bytes bytes are one channel.
    return channel ? std::string(channel, strnlen(channel, channel_ear::max_name_bytes)) : "";
}

} // namespace

// For example, ("chat", 1) gives "chat, 1 unread line", and ("chat", 0) gives "chat, no unread
// lines".
std::string channel_ear::choice_text(const std::string& name, uint64_t unread) {
    // The server's name is 8-bit text, as the tab shows it; the voice takes UTF-8.
    const std::string said = latin1_to_utf8(name);
    if (unread == 0)
        return said + ", no unread lines";
    return said + ", " + std::to_string(unread) + (unread == 1 ? " unread line" : " unread lines");
}

channel_ear::channel* channel_ear::find(const std::string& name) {
    // This is a linear search, over at most max_channels entries.
    for (channel& c : channels)
        if (c.name == name)
            return &c;
    return nullptr;
}

const channel_ear::channel* channel_ear::find(const std::string& name) const {
    for (const channel& c : channels)
        if (c.name == name)
            return &c;
    return nullptr;
}

// Returns null once max_channels are followed, and the warning is logged only the first time. New
// channels go in at their lower_bound place, which keeps the name order that choose steps through.
channel_ear::channel* channel_ear::find_or_add(const std::string& name) {
    if (channel* c = find(name))
        return c;
    if (channels.size() >= max_channels) {
        if (!told_full)
            vorn_log_if(log_warnings,
                        "channel_ear - %zu channels followed; the lines of more are not kept.\n",
                        max_channels);
        told_full = true;
        return nullptr;
    }
    auto at = std::lower_bound(channels.begin(), channels.end(), name,
                               [](const channel& c, const std::string& n) { return c.name < n; });
    channel fresh;
    fresh.name = name;
    // Inserting into the vector can move the other channels, so pointers to them taken before this
    // call are not valid after it.
    return &*channels.insert(at, std::move(fresh));
}

void channel_ear::text_run(const char* channel, const char* bytes, size_t length) {
    if (!bytes || length == 0)
        return;
    std::string name = channel_name(channel);
    // "(all)" is the channel window's display of every channel: a server's diversion by that
    // name lands there, and it is nobody's channel of its own.
    if (name == all_channels)
        name.clear();
    // Text for a different channel finishes the line still open on the previous one before it
    // starts a line of its own.
    if (name != line_channel) {
        // A line left open on another channel is over: its pane shows it so.
        finish_line();
        line_channel = name;
    }
    line.add(bytes, length, [this] { finish_line(); });
}

void channel_ear::end_diversion() {
    finish_line();
}

void channel_ear::finish_line() {
    std::string& text = line.text();
    // A line of only spaces, or a line with no channel (the main text or "(all)"), is dropped
    // without being stored or told to the listener.
    if (text.find_first_not_of(' ') == std::string::npos || line_channel.empty()) {
        text.clear();
        return;
    }
    const std::string spoken = latin1_to_utf8(text);
    text.clear();
    if (channel* c = find_or_add(line_channel)) {
        // This is a ring of ten lines. With next at 9, the line goes to slot 9 and next wraps to
        // 0. count stops at 10, while unread keeps growing.
        c->lines[(size_t)c->next] = spoken;
        c->next = (c->next + 1) % recent_line_count;
        c->count = std::min(c->count + 1, recent_line_count);
        c->unread++;
    }
    // The listener hears the line even when find_or_add refused to keep the channel.
    if (told)
        told(latin1_to_utf8(line_channel), spoken);
}

std::string channel_ear::choose(int step) {
    if (channels.empty())
        return no_channels_text;
    auto at = std::find_if(channels.begin(), channels.end(),
                           [&](const channel& c) { return c.name == chosen; });
    size_t index;
    // When the chosen name is not found, step -1 picks the last channel; step 0 or +1 picks the
    // first. For example, with three channels, the first chosen and step -1, index becomes 2.
    if (at == channels.end())
        index = step < 0 ? channels.size() - 1 : 0;
    else if (step == 0)
        index = (size_t)(at - channels.begin());
    else if (step < 0)
        index = at == channels.begin() ? channels.size() - 1 : (size_t)(at - channels.begin()) - 1;
    else
        index = ((size_t)(at - channels.begin()) + 1) % channels.size();
    const channel& c = channels[index];
    chosen = c.name;
    return choice_text(c.name, c.unread);
}

std::string channel_ear::recent(int n) {
    channel* c = find(chosen);
    if (!c) {
        if (channels.empty())
            return no_channels_text;
        // Nothing chosen yet: the keys read the first channel, as Alt+period would choose it.
        c = &channels.front();
        chosen = c->name;
    }
    // n must be from 1 to the count of lines kept; otherwise nothing is read and unread stays as
    // it is.
    if (n < 1 || n > c->count)
        return nothing_to_review;
    c->unread = 0;
    // The sum is made non-negative before the final modulo. For example, next 2 and n 3 give -1 %
    // 10 = -1, then (-1 + 10) % 10 = 9, the slot written three lines ago.
    const int index = ((c->next - n) % recent_line_count + recent_line_count) % recent_line_count;
    return c->lines[(size_t)index];
}

uint64_t channel_ear::unread(const std::string& name) const {
    // The name is cut the way stored names were, so a name longer than max_name_bytes still finds
    // its channel.
    const channel* c = find(channel_name(name.c_str()));
    return c ? c->unread : 0;
}

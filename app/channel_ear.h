// channel_ear: the game's channels by ear. For each channel the server diverts text to, its last
// lines as the panes show them and how many came since the player last listened to it; the
// channel the player chose with the keys; and each finished line told to a listener (the
// desktop's notifications). "(all)" is the window's display of every channel, not a channel.
#pragma once

#include "app/plain_lines.h"
#include "config/channel_speech.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class channel_ear {
  public:
    // Channels followed: a server names a few dozen. Past this a new channel's lines are not
    // kept (they are still shown, spoken and told to the listener).
    static constexpr size_t max_channels = 64;
    // Lines kept per channel: what Alt+Shift 1-9 and 0 reach.
    static constexpr int recent_line_count = 10;
    // A line keeps at most this many bytes, as speech does (about two minutes of speech).
    static constexpr size_t max_line_bytes = 2000;
    // The channel window keeps this many bytes of a name: longer names are one channel there.
    static constexpr size_t max_name_bytes = channel_speech::max_name;

    static constexpr const char* no_channels_text = "No channels yet.";
    static constexpr const char* nothing_to_review = "Nothing to review.";

    // channel: the server's name (cut as the channel window cuts it) and line, both in UTF-8.
    using line_listener = std::function<void(const std::string& channel, const std::string& line)>;
    void set_listener(line_listener listener) { told = std::move(listener); }

    // A run of the server's text diverted to channel.
    void text_run(const char* channel, const char* bytes, size_t length);
    // The diversion ended (or the connection did): a line left open there is finished.
    void end_diversion();

    // Alt+comma (step -1) and Alt+period (+1): the previous or next channel in name order,
    // round from the last to the first; with none chosen, the first (+1) or the last (-1); step
    // 0 keeps the choice. The words to say: the name and its count of unread lines.
    std::string choose(int step);
    // Alt+Shift with a digit: the chosen channel's nth most recent line (1 is the newest); its
    // lines count as read.
    std::string recent(int n);

    size_t channel_count() const { return channels.size(); }
    // The chosen channel's name, empty when none is chosen.
    const std::string& chosen_name() const { return chosen; }
    // Unread lines of a channel (0 for one not followed).
    uint64_t unread(const std::string& channel) const;

    // "chat, 1 unread line", "chat, 3 unread lines", "chat, no unread lines".
    static std::string choice_text(const std::string& name, uint64_t unread);

  private:
    struct channel {
        std::string name;
        std::array<std::string, recent_line_count> lines;
        int next = 0, count = 0;
        uint64_t unread = 0;
    };
    void finish_line();
    channel* find(const std::string& name);
    const channel* find(const std::string& name) const;
    channel* find_or_add(const std::string& name);

    std::vector<channel> channels; // in name order, byte by byte, as the tabs stand
    std::string chosen;
    line_listener told;
    plain_lines line{max_line_bytes};
    std::string line_channel;
    bool told_full = false;
};

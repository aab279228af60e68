// notifications: a word on the desktop when a channel speaks while the window is away. The lines
// of a channel are coalesced: the first raises a notification at once, and those that follow
// within coalesce_ms are counted and raised together ("5 new lines in chat") once that time is
// up, so a busy channel raises at most one notification every coalesce_ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct desktop_notice {
    std::string title;
    std::string body;
    bool operator==(const desktop_notice& o) const { return title == o.title && body == o.body; }
};

class notification_coalescer {
  public:
    // At most one notification a channel in this long.
    static constexpr int64_t coalesce_ms = 10000;
    // Channels followed at once: a server names its channels, so their count has a bound; past
    // it the channel whose time ran out longest ago is forgotten first.
    static constexpr size_t max_channels = 64;
    // A notification's body keeps at most this many bytes of the line (cut at a character).
    static constexpr size_t max_body_bytes = 400;
    // A channel's name as a title keeps at most this many bytes.
    static constexpr size_t max_title_bytes = 64;

    // A line (UTF-8) of channel at now_ms: true with *out filled when a notification goes out
    // now; false when the line is counted for a later one.
    bool line(const std::string& channel, const std::string& text, int64_t now_ms,
              desktop_notice* out);
    // The notifications of counted lines whose channel's time is up at now_ms.
    void tick(int64_t now_ms, std::vector<desktop_notice>* out);
    // Whether counted lines wait for their time (the caller's timer must keep running).
    bool has_work() const;
    // The deadline of the next counted notification, or -1 when none waits.
    int64_t next_deadline() const;
    // Forgets every channel (the window became active: what was away is seen).
    void clear() { channels.clear(); }

    // "1 new line in chat" / "N new lines in chat".
    static std::string count_text(uint64_t lines, const std::string& channel);

  private:
    struct channel_state {
        int64_t quiet_until = 0; // no notification before this
        uint64_t counted = 0;    // lines since the last one
    };
    std::map<std::string, channel_state> channels;
};

// Cuts UTF-8 text to at most bytes, at a character boundary.
std::string cut_utf8(const std::string& text, size_t bytes);

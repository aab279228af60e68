// speech_queue: the lines waiting for the voice. Past its cap the oldest lines give way, and what
// was dropped is said as one notice of how many before the newest lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class speech_queue {
  public:
    // Lines that may wait at once. A room's description with its exits and the people in it fits
    // well within it; a player further behind than this cannot follow the game by ear anyway, and
    // the dropped lines stay in the scrollback.
    static constexpr size_t max_waiting_lines = 24;
    // Past the cap the oldest lines give way down to this many, so the few lines that follow a
    // flood (its prompt) find room without a second notice right after the first.
    static constexpr size_t lines_kept_after_overflow = 16;
    static_assert(lines_kept_after_overflow > 0 && lines_kept_after_overflow <= max_waiting_lines,
                  "an overflow keeps some of the newest lines and never more than the cap");
    // One line keeps at most this many bytes (about two minutes of speech); the rest of a line a
    // server never ends is not kept.
    static constexpr size_t max_line_bytes = 2000;

    // Queues a line (UTF-8); a line with nothing to say (empty or blanks only) is left out. When
    // more than max_waiting_lines wait, the oldest are dropped (down to
    // lines_kept_after_overflow) and counted.
    void push(std::string line);
    // Moves every line of other behind this queue's, in order, with the count other dropped
    // (those came after this queue's lines and before other's); other is left empty.
    void absorb(speech_queue& other);
    // What to say next: the notice of skipped lines when there are any, else the oldest line.
    // False when nothing waits. notice (when given) says which it was.
    bool next(std::string* out, bool* notice = nullptr);
    // Forgets every line and the count of skipped ones.
    void clear();
    // Lines that gave way elsewhere (a line cut short for another program's speech) join the
    // count the next notice says.
    void count_skipped(uint64_t n) { skipped_lines += n; }

    size_t waiting() const { return lines.size(); }
    uint64_t skipped() const { return skipped_lines; }
    bool empty() const { return lines.empty() && skipped_lines == 0; }

    // "1 line skipped." or "N lines skipped.".
    static std::string skip_notice(uint64_t count);

  private:
    void trim();

    std::deque<std::string> lines;
    uint64_t skipped_lines = 0;
};

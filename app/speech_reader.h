// speech_reader: which of the server's text is spoken and how. Lines as the panes show them, with
// their colours and escapes dropped; a prompt once it has waited three ticks, as the main window's
// line collector passes it on; text of a channel or pop-up once, named after it; and the last lines
// of the main window for the review keys. Only the server's text comes here: the player's echoed
// commands and the client's own messages never do.
#pragma once

#include "app/plain_lines.h"
#include "config/channel_speech.h"
#include "services/speech_queue.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>

class speech_reader {
  public:
    // A partial line (a prompt) is spoken after it has waited this many ticks with nothing added.
    static constexpr int partial_line_ticks = 3;
    // The review keys reach back this many lines.
    static constexpr int review_line_count = 10;
    // A channel's or pop-up's name is said with at most this many bytes of it.
    static constexpr size_t max_label_bytes = 64;

    // Off, nothing is kept and text costs one test; switching either way starts afresh.
    void set_active(bool on);
    // Whether the lines the main window showed are kept for recent_line (the default); a reader
    // whose lines nobody reviews saves the copy of every line.
    void keep_review_lines(bool keep) { review_kept = keep; }
    bool active() const { return on; }

    // A run of the server's text. label: the channel or pop-up it went to (null or empty: the
    // main window only); shown_in_main: the main window shows it (itself or as a channel's
    // duplicate), so its lines join the review lines; channel: the label names a channel, whose
    // speech mode then applies to its lines.
    void text_run(const char* bytes, size_t length, const char* label, bool shown_in_main,
                  bool channel = false);
    // The speech mode of a channel by its name (unset: every channel is spoken). A silent
    // channel's lines are never spoken; an interrupting channel's go to urgent().
    void set_channel_modes(std::function<channel_speech_mode(const std::string&)> modes) {
        channel_mode = std::move(modes);
    }
    // The main window's tick.
    void tick();
    // Whether tick has work: a partial line counts its ticks. Made true again only by text.
    bool partial_line_waits() const { return on && !collector.text().empty(); }

    // Lines completed so far (UTF-8), for the voice; the queue's cap applies here too.
    speech_queue& completed() { return lines; }
    const speech_queue& completed() const { return lines; }
    // Lines of interrupting channels, to be said before whatever is being said.
    speech_queue& urgent() { return urgent_lines; }
    const speech_queue& urgent() const { return urgent_lines; }
    // The nth most recent line the main window showed (1 is the newest); empty when there is
    // none that far back.
    std::string recent_line(int n) const;

    // Whether a line (8-bit, as the panes show it) has a letter or a digit to say: a rule of
    // dashes or "=-=-=-=" is left unspoken.
    static bool worth_speaking(const std::string& line);
    // Whether a line's first word, brackets and a trailing colon taken off, is the label (ASCII
    // case ignored): such a line is spoken without the label before it.
    static bool starts_with_label(const std::string& line, const std::string& label);

  private:
    void finish_line();
    bool same_destination(const char* label, bool shown_in_main, bool channel) const;

    bool on = false;
    // The line being collected: its 8-bit text, where it goes, and the ticks it has waited.
    plain_lines collector{speech_queue::max_line_bytes};
    std::string line_label;
    bool line_in_main = true;
    bool line_in_channel = false;
    int waited_ticks = 0;

    std::function<channel_speech_mode(const std::string&)> channel_mode;
    speech_queue lines;
    speech_queue urgent_lines;
    std::array<std::string, review_line_count> recent;
    int recent_next = 0, recent_count = 0;
    bool review_kept = true;
};

// screen_reader_feed: the game's text for the screen reader while Kestrel's own voice is off. The
// server's lines as speech would say them (the same reader: channels' and pop-ups' names, prompts
// after three ticks, lines of signs left out) go to the screen reader as announcements, at most
// one a tick and paced to what a voice can say, so a flood never piles up in the screen reader:
// past the queue's cap the oldest lines give way to one notice of how many.
#pragma once

#include "app/speech_reader.h"

#include <cstdint>
#include <functional>
#include <string>

class screen_reader_feed {
  public:
    // What a voice says in a second at the speech service's usual rate (175 words a minute of
    // about six characters). An announcement of n characters keeps the next one back for as long
    // as it takes to say, so the screen reader's queue stays short.
    static constexpr int64_t chars_per_second = 17;
    // Lines of one announcement are joined by this.
    static constexpr const char* line_separator = "\n";

    // announce presents a text at once (the input line's description).
    explicit screen_reader_feed(std::function<void(const std::string&)> announce);

    // On while a screen reader reads the window and Kestrel's own voice is off; switching starts
    // afresh. Off, the text costs one test.
    void set_active(bool on);
    bool active() const { return lines.active(); }
    // The router hands it the server's text.
    speech_reader& reader() { return lines; }
    // The main window's tick: a prompt's wait, then at most one announcement of every line that
    // waits, when the last one has had time to be said.
    void tick(int64_t now_ms);
    // Whether tick has work at now_ms: a prompt counting its ticks, or lines whose announcement
    // is due; and how long until lines that wait for the last one to be said are due (-1: none).
    bool tick_has_work(int64_t now_ms) const;
    int64_t due_in_ms(int64_t now_ms) const;
    // A line of the client's own about the connection (8-bit text): announced with the game's
    // lines, in order behind them; false while the feed is off.
    bool client_line(const std::string& line);
    // Words the player asked for with a key (a channel's name, its lines): announced at once.
    // False while the feed is off.
    bool say_now(const std::string& words);
    // A key of the input line: the screen reader stops speaking on any key, so what waits may be
    // announced at once.
    void key_pressed() { quiet_from_ms = 0; }

  private:
    std::function<void(const std::string&)> announce;
    speech_reader lines;
    int64_t quiet_from_ms = 0;
};

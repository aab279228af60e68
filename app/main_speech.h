// main_speech: the main window's voice. The speech switch over the desktop's speech service, the
// keys that silence it and speak on demand (with the panels' words), and the setting as the
// configuration store keeps it.
#pragma once

#include "app/channel_ear.h"
#include "app/screen_reader_feed.h"
#include "app/speech_control.h"
#include "app/window_roles.h"

#include <functional>
#include <string>
#include <vector>

class text_path;

class main_speech : public speech_host, public client_voice {
  public:
    explicit main_speech(text_path& text);
    ~main_speech() override;
    main_speech(const main_speech&) = delete;
    main_speech& operator=(const main_speech&) = delete;

    // Ctrl-Alt with letter says these words of a panel; a panel gives its words when it is
    // created (a letter given twice keeps the first words).
    void add_words(char letter, std::function<std::string()> words);

    speech_control& control() { return speech; }
    screen_reader_feed& screen_reader() { return feed; }
    // The channels' recent lines and the chosen channel.
    channel_ear& channels() { return ear; }
    // The main window's tick: Kestrel's voice, or the screen reader's announcements of the game
    // while a screen reader reads the window and the voice is off (never both: a line is said
    // once).
    void tick();
    // Whether tick has work now (either voice's), and how long until the screen reader's next
    // announcement falls due when its lines wait for the last one to be said (-1: none).
    bool tick_has_work() const;
    int due_in_ms() const;
    // A key of the input line, before anything else sees it: true when speech took it. Ctrl
    // alone silences and is passed on; Alt with a digit reviews a line; Ctrl-Alt with H, R, G or
    // B speaks a panel. While speech is off only Ctrl does anything, and the rest are passed on.
    // Alt with comma or period chooses a channel and Alt-Shift with a digit reads its lines,
    // through whichever voice speaks the game; they are always taken (they type nothing).
    bool key(int code, bool ctrl, bool alt, bool shift);

    // A line of the client's own about the connection, for whichever voice speaks the game:
    // Kestrel's own while it is on, else the screen reader's.
    void say_client_line(const std::string& line) override;

    // speech_host
    bool speech_setting_on() const override;
    void store_speech_setting(bool on) override;
    void show_speech_message(const std::string& line) override;
    bool channel_command(const char* argument, std::string* reply) override;

  private:
    // The words of the panel a Ctrl-Alt key names, or empty when the key names none.
    std::string panel_words(int letter) const;
    // Alt with comma or period, Alt-Shift with a digit: true when the key is one of them.
    bool channel_key(int code, bool ctrl, bool alt, bool shift);
    // Words the player asked for, through Kestrel's voice or else the screen reader's.
    void say_on_demand(const std::string& words);

    struct panel_words_key {
        char letter;
        std::function<std::string()> words;
    };

    text_path& text;
    std::vector<panel_words_key> words_keys;
    channel_ear ear;
    speech_control speech;
    screen_reader_feed feed;
};

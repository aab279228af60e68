// speech_control: the "Speak Game Text" setting and the voice behind it. Switching on waits for the
// speech service on the voice's own thread and stores the setting only once it answers; a service
// that cannot be reached leaves the setting off and says why in one line. It hands the reader's
// lines to the voice each tick, and serves "//speech", the silence key and the keys that speak on
// demand.
#pragma once

#include "app/speech_reader.h"
#include "services/speech_output.h"

#include <functional>
#include <memory>
#include <string>

// What speech needs of the program around it.
class speech_host {
  public:
    virtual ~speech_host() = default;
    virtual bool speech_setting_on() const = 0;
    // Stores the setting through its setter: the check mark follows, and the setter calls
    // follow_setting.
    virtual void store_speech_setting(bool on) = 0;
    // One line of the client's own in the main text window.
    virtual void show_speech_message(const std::string& line) = 0;
    // "//speech channel ..." and "//speech channels": true when argument is one of them, with
    // the line to show in *reply. Without channels to speak of, there are none.
    virtual bool channel_command(const char* /*argument*/, std::string* /*reply*/) { return false; }
};

class speech_control {
  public:
    using backend_maker = std::function<std::unique_ptr<speech_backend>()>;

    // state_changed (may be empty) is called on the voice's worker after every change of its
    // state, so that a resting main loop learns of it.
    speech_control(speech_host& host, backend_maker make_backend,
                   std::function<void()> state_changed = nullptr);
    speech_control(const speech_control&) = delete;
    speech_control& operator=(const speech_control&) = delete;

    // The player's switch (the menu, "//speech on" and "off"). On: at once when the voice is
    // ready, else once it has connected, or the reason it cannot in the main window.
    void request(bool on);
    // The setting changed (its setter: a login, the default preferences, request itself).
    void follow_setting(bool on);
    // "//speech" with its argument (null for none): says the state, or switches.
    void command(const char* argument);
    // The main window's tick: prompts that waited, the lines to the voice, the connection's news.
    void tick();
    // Whether tick has work now: a switch waiting for the voice's answer, a voice still opening,
    // a voice gone from under the setting, a prompt counting its ticks, or lines for a ready
    // voice. What the worker changes later is told through state_changed.
    bool tick_has_work() const;

    // Ctrl: the voice stops and the waiting lines are dropped.
    void silence();
    // The review keys: the nth most recent line of the main window, spoken now. False while
    // speech is off (the key is then not taken).
    bool review(int n);
    // Words spoken now, ahead of the waiting lines (the panels' keys). False while speech is off.
    bool say_now(const std::string& words);
    // A line of the client's own that the player must hear though the client's messages are
    // otherwise not spoken (a change of the connection): 8-bit text, spoken after the lines
    // already waiting. False while speech is off.
    bool say_client_line(const std::string& line);

    bool on() const { return host.speech_setting_on(); }
    bool starting() const { return pending_on; }
    speech_reader& reader() { return text; }
    const speech_reader& reader() const { return text; }
    const speech_output& voice() const { return output; }

    static constexpr const char* on_text = "Speech is on.";
    static constexpr const char* off_text = "Speech is off.";
    static constexpr const char* starting_text = "Speech is starting.";
    static constexpr const char* usage_text =
        "Usage: //speech [on|off], //speech channels, //speech channel NAME "
        "speak|interrupt|silent";
    static constexpr const char* unavailable_prefix = "Speech is not available: ";
    static constexpr const char* nothing_to_review = "Nothing to review.";

  private:
    // The reason in the main window, and in the debug log.
    void say_unavailable();
    // The most lines that waited for the voice at once, in the debug log whenever it grows.
    void log_most_waiting();

    speech_host& host;
    speech_reader text;
    speech_output output;
    bool pending_on = false;
    size_t most_waiting_logged = 0;
};

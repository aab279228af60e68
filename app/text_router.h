// text_router: where the server's text runs go (the current text target, the channel window, the
// main text window) and the tags that move them.
#pragma once

#include "config/char_cfg.h"
#include "net/tag_sinks.h"

#include <functional>
#include <string>

class channel_ear;
class speech_reader;
class vorn_ansi_display;

// The pop-up windows' displays by name, once pop-up windows exist.
class popup_displays {
  public:
    virtual ~popup_displays() = default;
    // The display of the pop-up called name, or null when none has that name.
    virtual vorn_ansi_display* display_of(const char* name) = 0;
};

// The character's setting values the router follows, read as text arrives.
using setting_reader = std::function<int(setting which)>;

class text_router : public text_target_sink, public channel_tag_sink {
  public:
    explicit text_router(setting_reader settings) : setting_value(std::move(settings)) {}

    // The panels it routes to; any may be null (not built, or gone).
    void set_main_window(vorn_ansi_display* window);
    void set_channel_window(channel_text_sink* window) { channel_window = window; }
    void set_popups(popup_displays* displays) { popups = displays; }
    // What speech hears of the text (null: nothing), and what the screen reader is told of it;
    // each is told where every run went while it is active.
    void set_reader(speech_reader* r) { readers[0] = r; }
    void set_screen_reader(speech_reader* r) { readers[1] = r; }
    // The channels' recent lines (null: none kept): told every run diverted to a channel,
    // whether or not the channel window shows it.
    void set_channel_ear(channel_ear* ear) { channels = ear; }

    // One text run of the server's stream.
    void text_run(const char* bytes, int length);
    // A display that goes away stops being the target; text goes to the main text window again.
    void forget_display(vorn_ansi_display* display);

    vorn_ansi_display* current_target() const { return target; }
    bool channel_divert_on() const { return channel_divert; }
    // A new connection starts without the last one's diversion.
    void end_channel_divert();

    // text_target_sink
    void append(const char* window) override;
    void unappend() override;
    void divert(const char* window) override;
    void undivert() override;
    bool colorflash_enabled() const override;
    void colorflash(const char* arguments) override;

    // channel_tag_sink
    void chdiv(const char* channel) override;
    void chudiv() override;

  private:
    // The pop-up's display for "append"/"divert", or the main window with the apology; the
    // pop-up's name is kept for speech.
    vorn_ansi_display* find_target(const char* window);
    void write(vorn_ansi_display* display, const char* bytes, int length);

    setting_reader setting_value;
    vorn_ansi_display* main_window = nullptr;
    vorn_ansi_display* target = nullptr;
    channel_text_sink* channel_window = nullptr;
    popup_displays* popups = nullptr;
    bool channel_divert = false;
    speech_reader* readers[2] = {nullptr, nullptr};
    channel_ear* channels = nullptr;
    // The names speech says before diverted text: the channel of the diversion, the pop-up of the
    // current target.
    std::string channel_name, target_name;
};

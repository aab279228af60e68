// What the configuration store asks of the user interface and of the fonts; the main window
// implements both, tests record the calls.
#pragma once

#include <string>

class config_ui {
  public:
    virtual ~config_ui() = default;

    virtual void set_menu_check(int menu_id, bool checked) = 0;
    virtual void layout() = 0;  // vorn_mw::layout()
    virtual void repaint() = 0; // the main window
    virtual void apply_themes(bool rebuild_background) = 0;
    virtual void apply_fonts() = 0;
    virtual void apply_panel_settings() = 0;
    virtual void mark_layout_report_due() = 0;
    virtual bool character_logged_in() const = 0;

    // Panels that follow individual settings.
    enum class status_bar_part { status, sky };
    virtual void show_status_bar_part(status_bar_part part, bool shown) = 0;
    virtual void show_status_bar(bool shown) = 0;
    enum class status_bar_switch { hp, exp, enemy };
    virtual void set_status_display_switch(status_bar_switch which, bool on) = 0;
    virtual void show_status_display(bool shown) = 0;
    virtual void show_main_scrollbar(bool shown) = 0;
    virtual void hide_group_display() = 0;
    virtual void enable_channel_window(bool enabled) = 0;
    virtual void set_automap_size(int size) = 0;
    // Panels, scroll bar and layout re-read every setting.
    virtual void reapply_panels() = 0;

    // 1 when the audio output started.
    virtual int start_audio() = 0;
    virtual void stop_audio() = 0;
    // Speaking the game's text: the voice follows the character's setting.
    virtual void follow_speech_setting(bool on) = 0;
    // The main text pane splits its view while held as the character's setting says. An
    // interface without such a pane leaves it alone.
    virtual void follow_split_view_setting(bool /*on*/) {}
};

class config_fonts {
  public:
    virtual ~config_fonts() = default;
    // Native descriptions and point sizes of the fonts in use.
    virtual std::string text_font_description() const = 0;
    virtual int text_font_size() const = 0;
    virtual std::string button_font_description() const = 0;
    virtual int button_font_size() const = 0;
    // A description that parses replaces the font (at size); otherwise only the size changes.
    virtual void apply_text_font(const std::string& description, int size) = 0;
    // The button font at size and the large button font at size + 2.
    virtual void apply_button_font(const std::string& description, int size) = 0;
};

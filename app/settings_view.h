// settings_view: what the configuration store asks of the user interface when a setting
// changes: check marks, the layout, panels that follow a setting, fonts, themes and the sound.
#pragma once

#include "config/config_ui.h"

#include <vector>

class audio_engine;
class layout_reporter;
class menu_marks;
class panel_hooks;
class panel_placer;
class session_state;
class speech_control;
class vorn_automap_display;
class vorn_group_display;
class vorn_main_window;
class vorn_status_bar;
class vorn_status_display;
class wxWindow;

class settings_view : public config_ui {
  public:
    // frame: repainted after a change; placer: the layout and the background; state: whether a
    // character plays; report: due again after a change; audio: the output "Enable Sounds"
    // switches; speech: the voice that follows "Speak Game Text"; marks: the menu's check marks.
    settings_view(wxWindow& frame, panel_placer& placer, const session_state& state,
                  layout_reporter& report, audio_engine& audio, speech_control& speech,
                  menu_marks& marks)
        : frame(frame), placer(placer), state(state), report(report), audio(audio), speech(speech),
          marks(marks) {}

    // The panels that follow particular settings, once they exist; any may be null.
    struct followers {
        vorn_main_window* main_text = nullptr;
        vorn_status_display* status_display = nullptr;
        vorn_status_bar* status_bar = nullptr;
        vorn_group_display* group_display = nullptr;
        vorn_automap_display* automap = nullptr;
    };
    // They take the settings they follow at once.
    void set_followers(const followers& panels);

    // Which font a panel draws with: the text panes take the text font, every other panel the
    // button and panel fonts.
    enum class panel_font { text, buttons };
    // A panel hears font and theme changes from its creation on; one that goes away before the
    // main window leaves first.
    void add_panel(panel_hooks* panel, panel_font font = panel_font::buttons);
    void remove_panel(panel_hooks* panel);

    // Panels that do not exist yet are left alone.
    void set_menu_check(int menu_id, bool checked) override;
    void layout() override;
    void repaint() override;
    void apply_themes(bool rebuild) override;
    void apply_fonts() override;
    void apply_panel_settings() override;
    void mark_layout_report_due() override;
    bool character_logged_in() const override;
    void show_status_bar_part(status_bar_part part, bool shown) override;
    void show_status_bar(bool shown) override;
    void set_status_display_switch(status_bar_switch which, bool on) override;
    void show_status_display(bool shown) override;
    void show_main_scrollbar(bool shown) override;
    void hide_group_display() override;
    void enable_channel_window(bool enabled) override;
    void set_automap_size(int size) override;
    void reapply_panels() override;
    // The "Enable Sounds" setting switches the audio output.
    int start_audio() override;
    void stop_audio() override;
    void follow_speech_setting(bool on) override;
    // The main text pane splits its view while held as the character's setting says.
    void follow_split_view_setting(bool on) override;

  private:
    struct listed_panel {
        panel_hooks* hooks;
        panel_font font;
    };

    wxWindow& frame;
    panel_placer& placer;
    const session_state& state;
    layout_reporter& report;
    audio_engine& audio;
    speech_control& speech;
    menu_marks& marks;
    followers followed;
    std::vector<listed_panel> panels;
};

// settings_view: what the configuration store asks of the user interface when a setting
// changes: check marks, the layout, panels that follow a setting, fonts, themes and the sound.
#pragma once

#include "config/config_ui.h"

#include <vector>

class audio_engine;
class panel_hooks;
class game_session;
struct main_window_parts;
class panel_placer;
class vorn_mw;

class settings_view : public config_ui {
  public:
    settings_view(vorn_mw& window, main_window_parts& parts, panel_placer& placer,
                  game_session& session, audio_engine& audio)
        : window(window), parts(parts), placer(placer), session(session), audio(audio) {}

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

  private:
    struct listed_panel {
        panel_hooks* hooks;
        panel_font font;
    };

    vorn_mw& window;
    main_window_parts& parts;
    panel_placer& placer;
    game_session& session;
    audio_engine& audio;
    std::vector<listed_panel> panels;
};

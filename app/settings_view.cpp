// settings_view: the panels, marks and layout following the configuration store's setters.
#include "app/settings_view.h"

#include "app/layout_reporter.h"
#include "app/menu_marks.h"
#include "app/panel_placer.h"
#include "app/session_state.h"
#include "app/speech_control.h"
#include "audio/audio_engine.h"
#include "config/dconfig.h"
#include "hud/themes.h"
#include "panels/automap/vorn_automap.h"
#include "panels/group/vorn_group_display.h"
#include "panels/sky/vorn_sky_bar.h"
#include "panels/status/vorn_status_display.h"
#include "text/vorn_main_window.h"

#include <algorithm>

void settings_view::set_followers(const followers& panels) {
    followed = panels;
    follow_split_view_setting(DConfig::get().get(setting::split_view_while_held) != 0);
}

void settings_view::add_panel(panel_hooks* panel, panel_font font) {
    panels.push_back({panel, font});
}

void settings_view::remove_panel(panel_hooks* panel) {
    panels.erase(std::remove_if(panels.begin(), panels.end(),
                                [panel](const listed_panel& p) { return p.hooks == panel; }),
                 panels.end());
}

void settings_view::set_menu_check(int menu_id, bool checked) {
    marks.set_check(menu_id, checked);
}

void settings_view::layout() {
    placer.layout();
}

// The group display draws its rows by the settings of the moment ("Bar Invert").
void settings_view::repaint() {
    frame.Refresh();
    if (followed.group_display)
        followed.group_display->request_repaint();
}

void settings_view::apply_themes(bool rebuild) {
    const DConfig& cfg = DConfig::get();
    switch_themes(cfg.get(setting::current_theme), cfg.get(setting::current_background_theme));
    if (rebuild)
        placer.build_background(true);
    for (const listed_panel& panel : panels)
        panel.hooks->apply_themes();
    placer.layout();
    frame.Refresh();
}

void settings_view::apply_fonts() {
    for (const listed_panel& panel : panels)
        panel.hooks->apply_fonts();
    placer.layout();
    frame.Refresh();
}

// Every panel but the two text panes (whose font is the text font) measures and draws again.
// The button font is not taken back into the configuration here: at a login this runs before
// the character's own fonts are applied, and would overwrite them with the previous ones.
void settings_view::apply_panel_settings() {
    for (const listed_panel& panel : panels)
        if (panel.font == panel_font::buttons)
            panel.hooks->apply_fonts();
    placer.layout();
    frame.Refresh();
}

void settings_view::mark_layout_report_due() {
    report.mark_due();
}

bool settings_view::character_logged_in() const {
    return state.playing();
}

// The status panels' visibility follows the settings through the layout; the sky view is the
// status bar's own child.
void settings_view::show_status_bar_part(status_bar_part part, bool shown) {
    if (part == status_bar_part::sky && followed.status_bar)
        followed.status_bar->sky_view()->Show(shown);
    placer.layout();
}

void settings_view::show_status_bar(bool) {
    placer.layout();
}

void settings_view::set_status_display_switch(status_bar_switch which, bool on) {
    if (!followed.status_display)
        return;
    status_display_model& bars = followed.status_display->model();
    switch (which) {
    case status_bar_switch::hp:
        bars.set_vitals_shown(on);
        break;
    case status_bar_switch::exp:
        bars.set_experience_shown(on);
        break;
    case status_bar_switch::enemy:
        bars.set_enemy_shown(on);
        break;
    }
    followed.status_display->force_resize();
}

void settings_view::show_status_display(bool) {
    placer.layout();
}

void settings_view::show_main_scrollbar(bool) {
    if (followed.main_text)
        followed.main_text->on_resize(false);
}

void settings_view::hide_group_display() {
    if (followed.group_display)
        followed.group_display->Hide();
}

void settings_view::enable_channel_window(bool) {
    placer.layout();
}

void settings_view::set_automap_size(int size) {
    if (followed.automap)
        followed.automap->model().set_cell_size(size);
}

void settings_view::reapply_panels() {
    apply_panel_settings();
    placer.layout();
}

int settings_view::start_audio() {
    return audio.start_audio();
}

void settings_view::stop_audio() {
    audio.stop_audio();
}

void settings_view::follow_speech_setting(bool on) {
    speech.follow_setting(on);
}

void settings_view::follow_split_view_setting(bool on) {
    if (followed.main_text)
        followed.main_text->set_split_when_held(on);
}

// vorn_mw as the panels' host and the input line's: settings, the main text window, the channel
// window and the keyboard shortcuts' window actions.
#include "app/command_line.h"
#include "app/menu_model.h"
#include "app/vorn_mw.h"
#include "config/config_directory.h"
#include "config/dconfig.h"
#include "config/menu_ids.h"
#include "hud/fonts.h"
#include "hud/vorn_automap.h"
#include "hud/vorn_font.h"
#include "hud/vorn_popups.h"
#include "net/game_connection.h"
#include "text/color_schemes.h"
#include "text/vorn_channel_window.h"
#include "text/vorn_input_window.h"
#include "text/vorn_main_window.h"
#include "text/vorn_text_model.h"
#include "text/vorn_textctrl_chunk.h"
#include "util/debug_log.h"

#include <algorithm>
#include <cstdio>
#include <wx/string.h>

// ---------------------------------------------------------------- input_line_host

ansi_display_core* vorn_mw::main_display() {
    return main_text_window ? &main_text_window->core() : nullptr;
}

bool vorn_mw::main_has_selection() {
    return main_text_window &&
           main_text_window->text_control().model().selection.selection_active != 0;
}

void vorn_mw::main_drop_selection() {
    if (!main_text_window)
        return;
    main_text_window->text_control().model().clear_selection();
    main_text_window->text_control().request_repaint();
}

// The keys that follow the main text follow the channel window's current display too.
bool vorn_mw::channel_held() {
    return !channel_window->model().current_following();
}
void vorn_mw::channel_follow() {
    channel_window->model().current_follow(true);
}
void vorn_mw::channel_drop_selection() {
    channel_window->model().current_clear_selection();
}

// Limits of the size keys' panels.
constexpr int min_channel_height = 10, max_channel_height = 80;
constexpr int min_input_height = 24;

void vorn_mw::change_text_font_size(int delta) {
    if (main_text_window)
        main_text_window->follow_if_held();
    if (!text_font)
        return;
    const int old_size = text_font->GetPointSize();
    const int new_size = stepped_font_size(old_size, delta);
    if (new_size == old_size)
        return;
    text_font->SetPointSize(new_size);
    // The player's choice is kept with the character, as a font picked in the dialog is.
    DConfig::get().capture_text_font(
        std::string(text_font->GetNativeFontInfoDesc().utf8_str().data()), new_size);
    apply_fonts();
}

void vorn_mw::change_channel_height(int delta) {
    DConfig& cfg = DConfig::get();
    const int h =
        std::min(max_channel_height,
                 std::max(min_channel_height, cfg.get(setting::channel_window_height) + delta));
    cfg.set(setting::channel_window_height, h);
    layout();
}

void vorn_mw::change_input_height(int delta) {
    DConfig& cfg = DConfig::get();
    cfg.set(setting::input_height,
            std::max(min_input_height, cfg.get(setting::input_height) + delta));
    layout();
    Refresh();
}

void vorn_mw::change_automap_size(int delta) {
    if (delta > 0)
        automap->model().zoom_in();
    else if (delta < 0)
        automap->model().zoom_out();
}

void vorn_mw::toggle_automap() {
    DConfig& cfg = DConfig::get();
    cfg.set(setting::automap_display, cfg.get(setting::automap_display) ? 0 : 1);
    set_menu_check(menu_id::automap, cfg.get(setting::automap_display) != 0);
    layout();
    Refresh();
}

void vorn_mw::toggle_hp_bar() {
    toggle_preference(setting::hpbar_enable);
}

void vorn_mw::toggle_preference(setting which) {
    DConfig& cfg = DConfig::get();
    cfg.set(which, cfg.get(which) ? 0 : 1);
    layout();
    Refresh();
}

// Ctrl+1..Ctrl+0 open and close the pop-ups by number while a character plays.
void vorn_mw::popup_quick_toggle(int n) {
    if (phase == login_phase::playing)
        popups->toggle_popup(n);
}

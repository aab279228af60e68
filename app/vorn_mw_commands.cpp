// vorn_mw's side of the command path and the input line: the main text window, the connection
// state, the debug log and the keyboard shortcuts' window actions.
#include "app/command_line.h"
#include "app/vorn_mw.h"
#include "config/config_directory.h"
#include "config/dconfig.h"
#include "hud/fonts.h"
#include "hud/vorn_font.h"
#include "net/game_connection.h"
#include "text/color_schemes.h"
#include "text/vorn_input_window.h"
#include "text/vorn_main_window.h"
#include "text/vorn_text_model.h"
#include "text/vorn_textctrl_chunk.h"
#include "util/debug_log.h"

#include <algorithm>
#include <cstdio>
#include <wx/string.h>

// ---------------------------------------------------------------- command_host

bool vorn_mw::is_connected() {
    return connection->is_connected();
}

bool vorn_mw::input_visible() {
    vorn_line_edit* edit = line_edit();
    return !edit || edit->is_visible_mode();
}

bool vorn_mw::local_echo_on() {
    return DConfig::get().get(setting::local_echo) != 0;
}

bool vorn_mw::separator_on() {
    return DConfig::get().get(setting::cmd_separator) != 0;
}

const char* vorn_mw::launcher_version() {
    return launcher_version_text();
}

const char* vorn_mw::config_directory() {
    return vorn_client_config_directory();
}

void vorn_mw::main_add_text(const char* text) {
    if (main_text_window)
        main_text_window->add_text(text);
}

void vorn_mw::main_reset_colours() {
    if (main_text_window)
        main_text_window->reset_colours();
}

void vorn_mw::main_refresh() {
    if (main_text_window)
        main_text_window->refresh_text();
}

void vorn_mw::main_follow_if_held() {
    if (main_text_window)
        main_text_window->follow_if_held();
}

void vorn_mw::main_clear() {
    if (main_text_window)
        main_text_window->clear_display();
}

void vorn_mw::main_fill_text(const char* text, int foreground_rgb, int background_rgb) {
    if (!main_text_window)
        return;
    vorn_text_model& model = main_text_window->text_control().model();
    model.set_text_colours(color_from_packed(foreground_rgb), color_from_packed(background_rgb));
    model.append_text(text);
}

// The fill wrote past the pane's own colour: the pane's next text must not inherit the last
// random one.
void vorn_mw::main_fill_done() {
    if (!main_text_window)
        return;
    main_text_window->core().reapply_colour();
    main_text_window->scroll_to_end();
    main_text_window->refresh_text();
}

int vorn_mw::main_render_list_entries() {
    return main_text_window ? (int)main_text_window->core().render_list().size() : 0;
}

void vorn_mw::show_history() {
    if (vorn_line_edit* edit = line_edit())
        edit->show_history();
}

// The channel window clears its displays once it exists.
void vorn_mw::clear_channels() {}

void vorn_mw::print_stdout(const char* text) {
    fputs(text, stdout);
    fflush(stdout);
}

std::string vorn_mw::record_sizes_text() {
    char buf[256];
    snprintf(buf, sizeof buf,
             "size of vorn_textctrl_chunk %5d\nsize of vorn_textctrl_line  %5d\nsize of wxString "
             "           %5d\nsize of vorn_render_list    %5d\n",
             (int)sizeof(vorn_textctrl_chunk), (int)sizeof(vorn_textctrl_line),
             (int)sizeof(wxString), (int)sizeof(vorn_render_list));
    return buf;
}

int vorn_mw::debug_level() {
    return ::debug_level;
}

void vorn_mw::set_debug_level(int level) {
    ::debug_level = level;
}

bool vorn_mw::debug_failed() {
    return debug_logfile_failed();
}

const char* vorn_mw::debug_path() {
    return debug_logfile_path();
}

bool vorn_mw::debug_is_open() {
    return debug_logfile_is_open();
}

void vorn_mw::debug_close() {
    vorn_client_debug_logfile_close();
}

void vorn_mw::debug_set_file(const char* path) {
    vorn_client_set_debug_logfile_name(path);
    vorn_client_try_open_debug_logfile();
}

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

// The channel window answers these once it exists.
bool vorn_mw::channel_held() {
    return false;
}
void vorn_mw::channel_follow() {}
void vorn_mw::channel_drop_selection() {}

// Smallest text font the size keys step down to.
constexpr int min_text_point_size = 3;
// Limits of the size keys' panels.
constexpr int min_channel_height = 10, max_channel_height = 80;
constexpr int min_input_height = 24;

void vorn_mw::change_text_font_size(int delta) {
    main_follow_if_held();
    if (!text_font)
        return;
    const int old_size = text_font->GetPointSize();
    const int new_size = std::max(min_text_point_size, old_size + delta);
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

// The automap changes its own cell size once it exists.
void vorn_mw::change_automap_size(int) {}

void vorn_mw::toggle_automap() {
    toggle_preference(setting::automap_display);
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

// Pop-up windows open and close by number once they exist.
void vorn_mw::popup_quick_toggle(int) {}

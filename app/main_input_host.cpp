// main_input_host: settings, focus and the main text window for the panels and the input line,
// and the keyboard shortcuts' window actions.
#include "app/main_input_host.h"

#include "app/command_line.h"
#include "app/game_session.h"
#include "app/link_opener.h"
#include "app/main_window_parts.h"
#include "app/menu_model.h"
#include "app/panel_placer.h"
#include "app/settings_view.h"
#include "app/text_path.h"
#include "app/vorn_mw.h"
#include "config/dconfig.h"
#include "config/menu_ids.h"
#include "hud/fonts.h"
#include "hud/vorn_font.h"
#include "net/outgoing_buffer.h"
#include "panels/automap/vorn_automap.h"
#include "panels/channels/vorn_channel_window.h"
#include "panels/popups/vorn_popups.h"
#include "text/vorn_input_window.h"
#include "text/vorn_main_window.h"
#include "text/vorn_text_model.h"
#include "util/debug_log.h"

#include <algorithm>
#include <wx/string.h>

// ---------------------------------------------------------------- panel_host

int main_input_host::setting_value(setting which) const {
    return DConfig::get().get(which);
}

bool main_input_host::character_logged_in() const {
    return session.playing();
}

void main_input_host::open_url(const char* url) {
    links.open_url(url);
}

bool main_input_host::transfer_focus_main(wxWindow* from) {
    if (!from) {
        vorn_log_if(log_warnings, "Error in transfer_focus_main() - null w?\n");
        return false;
    }
    wxWindow* w = from;
    while (w && w != &window) {
        if (w->HasFlag(wxFRAME_FLOAT_ON_PARENT))
            return false;
        w = w->GetParent();
    }
    if (!w) {
        if (wxWindow* parent = from->GetParent())
            parent->SetFocus();
        return true;
    }
    focus_input_line();
    refocus_request = true;
    return true;
}

void main_input_host::focus_input_line() {
    if (vorn_line_edit* edit = parts.line_edit())
        edit->SetFocus();
}

void main_input_host::serve_refocus_request() {
    if (!refocus_request)
        return;
    focus_input_line();
    refocus_request = false;
}

// ---------------------------------------------------------------- input_line_host

ansi_display_core* main_input_host::main_display() {
    return parts.main_text_window ? &parts.main_text_window->core() : nullptr;
}

bool main_input_host::main_has_selection() {
    return parts.main_text_window &&
           parts.main_text_window->text_control().model().selection.selection_active != 0;
}

void main_input_host::main_drop_selection() {
    if (!parts.main_text_window)
        return;
    parts.main_text_window->text_control().model().clear_selection();
    parts.main_text_window->text_control().request_repaint();
}

// The keys that follow the main text follow the channel window's current display too.
bool main_input_host::channel_held() {
    return !parts.channel_window->model().current_following();
}
void main_input_host::channel_follow() {
    parts.channel_window->model().current_follow(true);
}
void main_input_host::channel_drop_selection() {
    parts.channel_window->model().current_clear_selection();
}

// Every line of the input line: typed, walked with the number pad or a function key's. The
// player is at the keys, so the tries to reconnect are theirs to make from now on.
void main_input_host::process_command(const char* line, bool echo) {
    session.player_typed_line();
    window.process_command(line, echo);
}

void main_input_host::begin_client_message() {
    text.begin_client_message();
}

void main_input_host::write_main_text(const char* line) {
    text.write_main_text(line);
}

void main_input_host::send_to_server(const char* line) {
    ::send_to_server(line);
}

// ---------------------------------------------------------------- window actions

// Limits of the size keys' panels.
constexpr int min_channel_height = 10, max_channel_height = 80;
constexpr int min_input_height = 24;

void main_input_host::change_text_font_size(int delta) {
    if (!text_font)
        return;
    const int old_size = text_font->GetPointSize();
    const int new_size = stepped_font_size(old_size, delta);
    if (new_size == old_size)
        return;
    if (parts.main_text_window)
        parts.main_text_window->follow_if_held();
    text_font->SetPointSize(new_size);
    // The player's choice is kept with the character, as a font picked in the dialog is.
    DConfig::get().capture_text_font(
        std::string(text_font->GetNativeFontInfoDesc().utf8_str().data()), new_size);
    settings.apply_fonts();
}

void main_input_host::change_channel_height(int delta) {
    DConfig& cfg = DConfig::get();
    const int h =
        std::min(max_channel_height,
                 std::max(min_channel_height, cfg.get(setting::channel_window_height) + delta));
    cfg.set(setting::channel_window_height, h);
    placer.layout();
}

void main_input_host::change_input_height(int delta) {
    DConfig& cfg = DConfig::get();
    cfg.set(setting::input_height,
            std::max(min_input_height, cfg.get(setting::input_height) + delta));
    placer.layout();
    window.Refresh();
}

void main_input_host::change_automap_size(int delta) {
    if (delta > 0)
        parts.automap->model().zoom_in();
    else if (delta < 0)
        parts.automap->model().zoom_out();
}

void main_input_host::toggle_automap() {
    show_automap(DConfig::get().get(setting::automap_display) == 0);
}

void main_input_host::show_automap(bool on) {
    DConfig::get().set(setting::automap_display, on ? 1 : 0);
    settings.set_menu_check(menu_id::automap, on);
    placer.layout();
    window.Refresh();
}

void main_input_host::toggle_hp_bar() {
    toggle_preference(setting::hpbar_enable);
}

void main_input_host::toggle_preference(setting which) {
    DConfig& cfg = DConfig::get();
    cfg.set(which, cfg.get(which) ? 0 : 1);
    placer.layout();
    window.Refresh();
}

// Ctrl+1..Ctrl+0 open and close the pop-ups by number while a character plays.
void main_input_host::popup_quick_toggle(int n) {
    if (session.playing())
        parts.popups->toggle_popup(n);
}

bool main_input_host::speech_key(int code, bool ctrl, bool alt, bool shift) {
    return window.speech().key(code, ctrl, alt, shift);
}

// main_input_host: settings, focus and the main text window for the panels and the input line,
// and the keyboard shortcuts' window actions.
#include "app/main_input_host.h"

#include "app/game_session.h"
#include "app/link_opener.h"
#include "app/main_speech.h"
#include "app/menu_marks.h"
#include "app/menu_model.h"
#include "app/search_bar.h"
#include "app/session_state.h"
#include "app/settings_view.h"
#include "app/text_path.h"
#include "app/window_roles.h"
#include "config/dconfig.h"
#include "config/menu_ids.h"
#include "hud/fonts.h"
#include "hud/vorn_font.h"
#include "net/outgoing_buffer.h"
#include "panels/automap/automap_model.h"
#include "panels/channels/channel_model.h"
#include "panels/popups/vorn_popups.h"
#include "text/vorn_line_edit.h"
#include "text/vorn_main_window.h"
#include "text/vorn_text_model.h"
#include "util/debug_log.h"

#include <algorithm>
#include <wx/frame.h>
#include <wx/string.h>

// ---------------------------------------------------------------- panel_host

int main_input_host::setting_value(setting which) const {
    // Read from the DConfig singleton on every call, so a changed setting is seen at once.
    return DConfig::get().get(which);
}

bool main_input_host::character_logged_in() const {
    return state.playing();
}

void main_input_host::open_url(const char* url) {
    links.open_url(url);
}

bool main_input_host::transfer_focus_main(wxWindow* from) {
    if (!from) {
        // A null window is logged and refused; focus is left where it is.
        vorn_log_if(log_warnings, "Error in transfer_focus_main() - null w?\n");
        return false;
    }
    wxWindow* w = from;
    // Walks up the parents from the given window toward the frame. Any ancestor flagged
    // float-on-parent stops the walk with false, and focus is not moved.
    while (w && w != &frame) {
        if (w->HasFlag(wxFRAME_FLOAT_ON_PARENT))
            return false;
        w = w->GetParent();
    }
    // The walk ran out without meeting the frame, so the window lives under another top-level.
    // Focus goes to its direct parent instead of the input line, and no refocus is requested.
    if (!w) {
        if (wxWindow* parent = from->GetParent())
            parent->SetFocus();
        return true;
    }
    focus_input_line();
    // Focus is set now and requested again for the next tick, so a later focus change by the
    // toolkit is undone.
    refocus_request = true;
    return true;
}

void main_input_host::focus_input_line() {
    // The search field wins while it offers a keyboard home. Otherwise the input line gets focus,
    // and with neither, nothing happens.
    if (wxWindow* field = search ? search->keyboard_home() : nullptr)
        field->SetFocus();
    else if (vorn_line_edit* edit = text.line_edit())
        edit->SetFocus();
}

void main_input_host::serve_refocus_request() {
    if (!refocus_request)
        return;
    focus_input_line();
    // Cleared after focusing, so each request is served once.
    refocus_request = false;
}

// ---------------------------------------------------------------- input_line_host

ansi_display_core* main_input_host::main_display() {
    vorn_main_window* main = text.main_window();
    return main ? &main->core() : nullptr;
}

bool main_input_host::main_has_selection() {
    vorn_main_window* main = text.main_window();
    // False when there is no window; otherwise any nonzero selection_active counts.
    return main && main->text_control().model().selection.selection_active != 0;
}

void main_input_host::main_drop_selection() {
    vorn_main_window* main = text.main_window();
    if (!main)
        return;
    main->text_control().model().clear_selection();
    // The selection is cleared in the model first, and then a repaint is asked for so the
    // highlight disappears.
    main->text_control().request_repaint();
}

// The keys that follow the main text follow the channel window's current display too.
bool main_input_host::channel_held() {
    // Without a channel window this is always false, so the follow keys act only on the main text.
    return channels && !channels->current_following();
}
void main_input_host::channel_follow() {
    if (channels)
        channels->current_follow(true);
}
void main_input_host::channel_drop_selection() {
    if (channels)
        channels->current_clear_selection();
}

// Every line of the input line: typed, walked with the number pad or a function key's. The
// player is at the keys, so the tries to reconnect are theirs to make from now on.
void main_input_host::process_command(const char* line, bool echo) {
    // The session hears of the line before the command runs.
    session.player_typed_line();
    commands.process_command(line, echo);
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
// The input height has a floor of 24 but no ceiling.
constexpr int min_input_height = 24;

void main_input_host::change_text_font_size(int delta) {
    if (!text_font)
        return;
    const int old_size = text_font->GetPointSize();
    const int new_size = stepped_font_size(old_size, delta);
    // When stepped_font_size returns the same size, as at a limit, nothing changes and nothing is
    // saved.
    if (new_size == old_size)
        return;
    if (vorn_main_window* main = text.main_window())
        main->follow_if_held();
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
    layout.layout();
}

void main_input_host::change_input_height(int delta) {
    DConfig& cfg = DConfig::get();
    cfg.set(setting::input_height,
            std::max(min_input_height, cfg.get(setting::input_height) + delta));
    // The layout is redone after each change so the new setting takes effect.
    layout.layout();
    frame.Refresh();
}

void main_input_host::change_automap_size(int delta) {
    if (!automap)
        return;
    // A delta of 0 does nothing; only the sign matters, not the size of the step.
    if (delta > 0)
        automap->zoom_in();
    else if (delta < 0)
        automap->zoom_out();
}

void main_input_host::toggle_automap() {
    // A stored 0 means hidden, so this shows the map; any other value hides it.
    show_automap(DConfig::get().get(setting::automap_display) == 0);
}

void main_input_host::show_automap(bool on) {
    DConfig::get().set(setting::automap_display, on ? 1 : 0);
    // The menu's check mark is set to match the stored value before the layout is redone.
    marks.set_check(menu_id::automap, on);
    layout.layout();
    frame.Refresh();
}

void main_input_host::toggle_hp_bar() {
    toggle_preference(setting::hpbar_enable);
}

void main_input_host::toggle_preference(setting which) {
    DConfig& cfg = DConfig::get();
    // Any nonzero value becomes 0, and 0 becomes 1.
    cfg.set(which, cfg.get(which) ? 0 : 1);
    layout.layout();
    frame.Refresh();
}

// Ctrl+1..Ctrl+0 open and close the pop-ups by number while a character plays.
void main_input_host::popup_quick_toggle(int n) {
    // Ignored when no character is playing or the pop-up manager has not been set.
    if (state.playing() && popups)
        popups->toggle_popup(n);
}

void main_input_host::open_scrollback_search() {
    if (search)
        search->open();
}

bool main_input_host::speech_key(int code, bool ctrl, bool alt, bool shift) {
    return speech.key(code, ctrl, alt, shift);
}

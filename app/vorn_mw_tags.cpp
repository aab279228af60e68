// vorn_mw's side of the game stream: text runs, telnet echo switches and the session's tags.
#include "app/vorn_mw.h"
#include "config/dconfig.h"
#include "hud/vorn_buttons.h"
#include "hud/vorn_sky_bar.h"
#include "hud/vorn_status_display.h"
#include "text/color_schemes.h"
#include "text/command_history.h"
#include "text/vorn_input_window.h"
#include "text/vorn_main_window.h"
#include "util/debug_log.h"

#include <wx/utils.h>

void vorn_mw::begin_client_message() {
    if (main_text_window) {
        main_text_window->follow_if_held();
        main_text_window->reset_colors();
        main_text_window->add_text("\n");
    }
    decoder.reset();
}

// A chunk only marks the panes its text reached; the tick repaints each of them once after
// reading the socket (flush_received_text), however many chunks came.
void vorn_mw::begin_chunk() {}

void vorn_mw::end_chunk() {}

void vorn_mw::text_run(const char* bytes, int length) {
    router.text_run(bytes, length);
}

void vorn_mw::set_hidden_mode() {
    if (vorn_line_edit* edit = line_edit())
        edit->set_hidden_mode();
}

void vorn_mw::set_normal_mode() {
    if (vorn_line_edit* edit = line_edit())
        edit->set_normal_mode();
}

void vorn_mw::beep() {
    wxBell();
}

void vorn_mw::login(const char* name) {
    if (name && *name) {
        SetTitle(wxString("Mire Vale - Player ") + wxString::FromUTF8(name));
        DConfig::get().login(name);
        select_color_scheme(DConfig::get().get(setting::font_colors_setting));
    }
    phase = login_phase::playing;
    buttons->model().logged_in();
    status_bar->sky_view()->Show(DConfig::get().get(setting::sky_bar) != 0);
    if (vorn_line_edit* edit = line_edit()) {
        edit->set_normal_mode();
        edit->select_history_set(history_set_logged_in);
    }
    layout();
    Refresh();
    status_report_due = true;
}

void vorn_mw::set_uuid(const char* data) {
    DConfig::get().set_uuid(data);
}

void vorn_mw::ping_answer() {
    const long ms = (long)(ping_watch.TimeInMicro().GetValue() / 1000);
    vorn_log_if(log_verbose, "vorn_mw - ping answered after %ld ms.\n", ms);
    status_bar->add_ping_sample(ms);
}

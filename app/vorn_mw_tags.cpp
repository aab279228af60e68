// vorn_mw's side of the game stream: text runs, telnet echo switches and the tagged messages.
#include "app/vorn_mw.h"
#include "config/dconfig.h"
#include "text/color_schemes.h"
#include "text/command_history.h"
#include "text/vorn_input_window.h"
#include "text/vorn_main_window.h"
#include "util/debug_log.h"

#include <wx/utils.h>

// The panels named below (text displays, pop-ups, channel window, automap, status displays,
// button groups, sound pack) receive these calls once they exist; until then their payloads are
// dropped here, and only the main window's own state changes.

void vorn_mw::begin_client_message() {
    if (main_text_window) {
        main_text_window->follow_if_held();
        main_text_window->reset_colours();
        main_text_window->add_text("\n");
    }
    decoder.reset();
}

// A chunk costs at most one repaint of the main text window.
void vorn_mw::begin_chunk() {
    if (main_text_window)
        main_text_window->core().received_text = 0;
}

void vorn_mw::end_chunk() {
    if (main_text_window && main_text_window->core().received_text)
        main_text_window->refresh_text();
}

void vorn_mw::text_run(const char* bytes, int length) {
    const DConfig& cfg = DConfig::get();
    const text_destinations d =
        route_text_run(channel_divert, cfg.get(setting::channel_window_enable) != 0,
                       cfg.get(setting::channel_window_dupe) != 0);
    if (d.channel)
        write_channel_text(bytes, length);
    if (d.main_window || d.current_target)
        write_target_text(bytes, length);
}

// The current text target is the main text window until pop-up windows can take the text.
void vorn_mw::write_target_text(const char* bytes, int length) {
    if (main_text_window && length > 0)
        main_text_window->add_ansi_text(bytes, (size_t)length);
}

void vorn_mw::write_channel_text(const char* /*bytes*/, int length) {
    vorn_log_if(log_verbose, "vorn_mw - %d bytes of channel text.\n", length);
}

void vorn_mw::set_hidden_mode() {
    if (vorn_line_edit* edit = line_edit())
        edit->set_hidden_mode();
}

void vorn_mw::set_normal_mode() {
    if (vorn_line_edit* edit = line_edit())
        edit->set_normal_mode();
}

void vorn_mw::beep() { wxBell(); }

void vorn_mw::login(const char* name) {
    if (name && *name) {
        SetTitle(wxString("Mire Vale - Player ") + wxString::FromUTF8(name));
        DConfig::get().login(name);
        select_colour_scheme(DConfig::get().get(setting::font_colors_setting));
    }
    login_phase = 2;
    if (vorn_line_edit* edit = line_edit()) {
        edit->set_normal_mode();
        edit->select_history_set(history_set_logged_in);
    }
    layout();
    Refresh();
    status_report_due = true;
}

void vorn_mw::automap_map(const char*, int) {}
void vorn_mw::automap_walkfail(const char*) {}
void vorn_mw::direction_buttons_enable(bool) {}
void vorn_mw::exit_code(unsigned) {}
void vorn_mw::automap_areaname(const char*) {}
void vorn_mw::combat_started() {}
void vorn_mw::combat_ended() {}

void vorn_mw::set_uuid(const char* data) { DConfig::get().set_uuid(data); }

void vorn_mw::set_enemy(const char*) {}
void vorn_mw::group_update(const char*) {}
void vorn_mw::set_experience(const char*) {}
void vorn_mw::set_vitals(const char*) {}

void vorn_mw::sound(const char*) {
    if (!DConfig::get().GetSystemAudio())
        return;
}

void vorn_mw::hint_buttons_clear() {}
void vorn_mw::window_create(const char*) {}

// No pop-up window is defined yet, so every name is unknown: the text stays in the main window.
void vorn_mw::append(const char*) {
    set_ansi_codes(0, 0x37);
    write_main_text("\n");
    write_main_text("Sorry, no popup window by that name has been defined.\n");
    write_main_text("\n");
}

void vorn_mw::unappend() {}

void vorn_mw::chdiv(const char*) { channel_divert = true; }

void vorn_mw::chudiv() { channel_divert = false; }

void vorn_mw::divert(const char* window) { append(window); }

void vorn_mw::undivert() {}
void vorn_mw::config_cmd_process(const char*) {}
void vorn_mw::update_sky_display(const char*) {}
void vorn_mw::set_conditions(const char*) {}
void vorn_mw::fkey_setup(const char*, long, const char*) {}
void vorn_mw::hint_setup(const char*, long, const char*) {}
void vorn_mw::colorflash(const char*) {}

bool vorn_mw::colorflash_enabled() const {
    return DConfig::get().get(setting::colorflash_enable) != 0;
}

void vorn_mw::ping_answer() {
    const long ms = (long)(ping_watch.TimeInMicro().GetValue() / 1000);
    vorn_log_if(log_verbose, "vorn_mw - ping answered after %ld ms.\n", ms);
}

// vorn_mw: construction and wiring, the timers and the tick's rest, resizing, focus, painting and
// the exit paths.
#include "app/vorn_mw.h"

#include "app/menu_model.h"
#include "app/session_end.h"
#include "audio/audio_engine.h"
#include "config/dconfig.h"
#include "config/menu_ids.h"
#include "hud/vorn_accessible.h"
#include "hud/vorn_embedded_window.h"
#include "panels/channels/vorn_channel_window.h"
#include "panels/popups/vorn_popups.h"
#include "services/soundpack.h"
#include "text/color_schemes.h"
#include "text/vorn_main_window.h"
#include "util/debug_log.h"
#include "util/session_clock.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>

vorn_mw* vorn_mw::the_main_window = nullptr;
bool vorn_mw::constructed = false;

// clang-format off
wxBEGIN_EVENT_TABLE(vorn_mw, vorn_frame)
    EVT_TIMER(vorn_mw::main_tick_id, vorn_mw::OnTimer)
    EVT_TIMER(vorn_mw::ping_timer_id, vorn_mw::OnTimer)
    EVT_TIMER(vorn_mw::save_timer_id, vorn_mw::OnTimer)
    EVT_TIMER(vorn_mw::wake_timer_id, vorn_mw::OnTimer)
    EVT_IDLE(vorn_mw::OnIdle)
    EVT_SIZE(vorn_mw::OnResize)
    EVT_CLOSE(vorn_mw::OnClose)
    EVT_SET_FOCUS(vorn_mw::OnSetFocus)
    EVT_PAINT(vorn_mw::repaint_handler)
    EVT_ERASE_BACKGROUND(vorn_mw::OnEraseBackground)
    EVT_LEFT_DOWN(vorn_mw::on_left_down)
wxEND_EVENT_TABLE()
    // clang-format on

    vorn_mw::vorn_mw(const wxString& title, const wxPoint& pos, const wxSize& size,
                     audio_engine& audio)
    : vorn_frame(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE),
      ping_timer(this, ping_timer_id), save_timer(this, save_timer_id),
      pacer(*this, main_tick_id, wake_timer_id, main_tick_ms, *this), audio(audio) {
    the_main_window = this;
    SetBackgroundColour(*wxBLACK);

    // Text from now on takes the character's color scheme; a value naming none keeps the default.
    select_color_scheme(DConfig::get().get(setting::font_colors_setting));

    // The menu bar with every mark from the configuration, and the dialogs it raises.
    SetMenuBar(menu_part.build());
    marks.sync_checks();
    // The panels, each with the input host as its host and its receiver among the sinks; then
    // the receivers that are not panels.
    panels.create({*this, input_part, audio, command_part, state, text_part, events, placer_part,
                   settings_part, panel_command_part, speech_part, command_part, menu_part});
    Bind(wxEVT_MENU, &vorn_mw::on_menu, this, menu_id::first_handled, menu_id::last_handled);
    Bind(wxEVT_MENU, &vorn_mw::on_menu, this, menu_id::later_first_handled,
         menu_id::later_last_handled);
    tag_sinks& sinks = text_part.sinks();
    sinks.session = &session_part.tags();
    sinks.config = &panel_command_part;
    sinks.text_target = &text_part.router();
    sinks.channel = &text_part.router();

    layout();
    Refresh();

    constructed = true;
    pacer.start();
    ping_timer.Start(ping_interval_ms);
    save_timer.Start(save_interval_ms);

    // Without a usable output the setting goes off in the configuration, so the layout report
    // tells the server the truth and the next start does not try again.
    if (DConfig::get().GetSystemAudio() && !audio.start_audio()) {
        vorn_log_if(log_warnings, "Warning in vorn_mw::delayed_initialization() - unable to open "
                                  "audio path.  Disabling in config.\n");
        DConfig::get().SetSystemAudio(0);
        marks.set_check(menu_id::enable_sounds, false);
    }
}

vorn_mw::~vorn_mw() {
    pacer.stop();
    ping_timer.Stop();
    save_timer.Stop();
    DConfig::get().detach_ui(&settings_part);
    if (the_main_window == this)
        the_main_window = nullptr;
    constructed = false;
}

void vorn_mw::OnTimer(wxTimerEvent& event) {
    if (pacer.timer_fired(event.GetId()))
        return;
    switch (event.GetId()) {
    case ping_timer_id:
        // A ping the wake-up sent after a sleep is this period's.
        if (!wake_up())
            session_part.send_ping();
        // The ping waits to be written.
        pacer.wake();
        break;
    case save_timer_id:
        save_configuration();
        break;
    default:
        break;
    }
}

// After the events of a pass of the loop (keys, clicks, focus, sizes, menus, dialogs, timers,
// the toolkit's messages from other threads): whatever they gave a step to do starts the tick.
void vorn_mw::OnIdle(wxIdleEvent& event) {
    event.Skip();
    pacer.wake();
}

int vorn_mw::socket_descriptor() const {
    return session_part.connection().watch_descriptor();
}

bool vorn_mw::socket_wants_write() const {
    return session_part.connection().wants_write();
}

bool vorn_mw::may_tick() const {
    return constructed && !IsBeingDeleted();
}

// Every step of main_tick that can have work of its own answers here, in the tick's order: the
// tick runs while one of them has work and rests when none has. A step added to the tick adds its
// query here, and when its work falls due at a time rather than at once, its deadline to
// next_step_due_in_ms below; a step whose work can start without an event of the loop (a thread
// of its own) wakes the loop with wake_main_loop().
const char* vorn_mw::step_with_work() const {
    if (input_part.refocus_requested())
        return "refocus";
    if (audio.resume_check_has_work())
        return "audio resume check";
    if (session_part.tick_has_work() || session_part.due_in_ms() == 0)
        return "connection";
    if (placer_part.layout_waits())
        return "layout";
    if (panels.main_text_window && panels.main_text_window->core().received_text)
        return "text to paint";
    if (panels.search_has_work())
        return "scrollback search";
    if (animation_has_work())
        return "animations";
    if (panels.soundpack && panels.soundpack->tick_has_work())
        return "sounds";
    if (panels.main_text_window && panels.main_text_window->partial_line_has_work())
        return "partial line";
    if (accessible_due_in_ms() == 0)
        return "screen reader";
    if (report.has_work())
        return "layout report";
    if (text_part.has_queued_messages())
        return "queued message";
    if (links_part.has_work())
        return "browser";
    if (speech_part.tick_has_work())
        return "speech";
    if (session_end_signal() && (!session_end_served || dialogs.any_open()))
        return "session end";
    if (exit.remaining() > 0)
        return "exit countdown";
    return nullptr;
}

int vorn_mw::next_step_due_in_ms() const {
    int64_t due = -1;
    for (const int64_t step_due : {(int64_t)accessible_due_in_ms(), session_part.due_in_ms(),
                                   (int64_t)speech_part.due_in_ms()})
        if (step_due >= 0)
            due = due < 0 ? step_due : std::min(due, step_due);
    return (int)std::min<int64_t>(due, INT32_MAX);
}

void vorn_mw::main_tick() {
    if (!constructed) {
        vorn_log_if(log_warnings, "vorn_mw::OnTimer() - constructor not finished?\n");
        return;
    }
    input_part.serve_refocus_request();
    wake_up();

    // Everything this tick read is in the scrollback: one repaint and one scroll-bar update per
    // pane that took text.
    panels.channel_window->model().reset_received();
    session_part.poll();
    placer_part.run_pending_layout();
    if (panels.main_text_window)
        panels.main_text_window->flush_received_text();
    panels.search_tick();
    panels.popups->flush_received_text();
    panels.channel_window->model().refresh_received();
    run_animations(main_tick_ms);
    // Sounds whose decode the worker finished since the last tick play now.
    if (panels.soundpack)
        panels.soundpack->tick();
    if (panels.main_text_window)
        panels.main_text_window->partial_line_tick();
    // What the panes took this tick reaches a screen reader as one event per pane.
    accessible_tick();

    report.send_if_due();
    text_part.show_queued_messages();
    links_part.serve_requests();
    // The server's lines of this tick go to the voice.
    speech_part.tick();

    serve_session_end();
    switch (exit.tick(dialogs.any_open())) {
    case exit_countdown::step::force_exit:
        vorn_log_if(log_warnings, "vorn_mw::shutdown - exit forced.\n");
        exit_process_now(0);
        return;
    case exit_countdown::step::shut_down:
        vorn_log_if(log_errors, "vorn_mw::shutdown - requested exit\n");
        shut_down_now();
        return;
    case exit_countdown::step::none:
        break;
    }
}

bool vorn_mw::wake_up() {
    const connection_watch::wake_result woke = session_part.wake();
    const int64_t now = system_session_clock().monotonic_ms();
    if (woke.slept_ms > 0)
        audio.resumed(now);
    audio.check_after_resume(now);
    return woke.pinged;
}

void vorn_mw::serve_session_end() {
    const int signal_number = session_end_signal();
    if (!signal_number)
        return;
    if (!session_end_served) {
        session_end_served = true;
        vorn_log_if(log_errors, "vorn_mw::serve_session_end() - %s, ending the program.\n",
                    strsignal(signal_number));
        // An exit already counting down (the player's "//quit") keeps its pace.
        if (exit.remaining() == 0)
            system_shutdown_handler();
    }
    // The dialog's own code goes on as after a Cancel; the one under it goes on a later tick.
    if (wxDialog* dialog = dialogs.innermost())
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
}

void vorn_mw::exit_process_now(int code) {
    _exit(code);
}

void vorn_mw::shut_down_now() {
    audio.release_audio();
    panels.popups->destroy_all();
    save_configuration();
    Destroy();
}

void vorn_mw::save_configuration() {
    if (panels.popups)
        panels.popups->store_all();
    DConfig::get().save_system_config_file();
}

void vorn_mw::system_shutdown_handler() {
    vorn_log_if(log_warnings, "vorn_mw system_shutdown_handler.\n");
    exit.request();
}

void vorn_mw::OnResize(wxSizeEvent& event) {
    event.Skip();
    if (!constructed) {
        vorn_log_if(log_warnings, "vorn_mw::OnResize() - windows bug triggered, constructor not "
                                  "yet finished.  Ignoring.\n");
        return;
    }
    int w, h;
    GetClientSize(&w, &h);
    if (!placer_part.take_client_size(w, h)) {
        vorn_log_if(log_warnings, "vorn_mw::OnResize() - ignoring double resize.\n");
        return;
    }
    layout();
    Refresh();
}

// A close request while a character plays asks first; the answer decides whether to exit.
void vorn_mw::OnClose(wxCloseEvent& event) {
    if (exit.remaining() != 1 && event.CanVeto()) {
        event.Veto();
        // An exit already on its way needs no question, and must not be put off again; a
        // question already open is not asked twice.
        if (exit.remaining() > 1 || menu_part.asking())
            return;
        menu_part.verify_program_exit();
        return;
    }
    shut_down_now();
}

void vorn_mw::on_menu(wxCommandEvent& event) {
    if (!menu_part.handle(event.GetId()))
        event.Skip();
}

void vorn_mw::OnSetFocus(wxFocusEvent& event) {
    event.Skip();
    input_part.focus_input_line();
}

void vorn_mw::repaint_handler(wxPaintEvent& /*event*/) {
    wxPaintDC dc(this);
    // A screen of another scale: the pattern is drawn anew in its device pixels.
    if (back.scale_changed())
        placer_part.build_background(false);
    back.paint(dc, GetUpdateRegion().GetBox());
}

void vorn_mw::on_left_down(wxMouseEvent& event) {
    event.Skip();
    if (!logo_hit(back.logo_rectangle(), event.GetX(), event.GetY()))
        return;
    // The same page as the web site's menu item.
    const web_link* home = find_web_link(menu_id::web_site);
    links_part.open_web_page(web_link_url(*home).c_str(), home->notice);
}

int vorn_mw::read_setting(setting which) {
    return DConfig::get().get(which);
}

void vorn_mw::OnEraseBackground(wxEraseEvent& /*event*/) {
    // Painting covers the whole client area; erasing first would only flicker.
}

// vorn_mw: construction, the three timers, resizing, focus and the exit paths.
#include "app/vorn_mw.h"

#include "app/menu_model.h"
#include "app/popup_menu.h"
#include "audio/audio_voices.h"
#include "audio/soundpack.h"
#include "build_settings.h"
#include "config/config_directory.h"
#include "config/dconfig.h"
#include "config/menu_ids.h"
#include "hud/fonts.h"
#include "hud/pictures.h"
#include "hud/themes.h"
#include "hud/vorn_automap.h"
#include "hud/vorn_buttons.h"
#include "hud/vorn_embedded_window.h"
#include "hud/vorn_group_display.h"
#include "hud/vorn_popups.h"
#include "hud/vorn_sky_bar.h"
#include "hud/vorn_status_display.h"
#include "net/layout_report.h"
#include "net/outgoing_buffer.h"
#include "text/color_schemes.h"
#include "text/vorn_channel_window.h"
#include "text/vorn_input_window.h"
#include "text/vorn_main_window.h"
#include "text/vorn_textctrl.h"
#include "util/browser.h"
#include "util/debug_log.h"
#include "util/string_utils.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/menu.h>

vorn_mw* vorn_mw::the_main_window = nullptr;
bool vorn_mw::constructed = false;
bool vorn_mw::refocus_request = false;

// clang-format off
wxBEGIN_EVENT_TABLE(vorn_mw, vorn_frame)
    EVT_TIMER(vorn_mw::main_tick_id, vorn_mw::OnTimer)
    EVT_TIMER(vorn_mw::ping_timer_id, vorn_mw::OnTimer)
    EVT_TIMER(vorn_mw::save_timer_id, vorn_mw::OnTimer)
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
      main_tick_timer(this, main_tick_id), ping_timer(this, ping_timer_id),
      save_timer(this, save_timer_id), audio(audio),
      connection(new game_connection(*this, KESTREL_GAME_HOST, KESTREL_GAME_PORT)), router(*this) {
    ping_watch.Start();
    the_main_window = this;

    SetBackgroundColour(*wxBLACK);

    // Text from now on takes the character's color scheme; a value naming none keeps the default.
    select_color_scheme(DConfig::get().get(setting::font_colors_setting));

    // The panels: each is created with this window as its host, joins the font and theme list,
    // and takes its tags through the sinks.
    main_text_window = new vorn_main_window(this, this, wxID_ANY, "main text window");
    add_panel(main_text_window);
    router.set_main_window(main_text_window);
    input_window = new vorn_input_window(this, wxID_ANY, "main", this);
    add_panel(input_window);
    status_display = new vorn_status_display(this, this, wxID_ANY, "main status display");
    add_panel(status_display);
    sinks.status = &status_display->model();
    status_bar = new vorn_status_bar(this, this, wxID_ANY, "main status bar");
    add_panel(status_bar);
    sinks.status_bar = &status_bar->model();
    // The padlock shows while the main text is held; clicking it follows again.
    status_bar->model().main_text = {
        [this] { return main_text_window->core().is_following() != 0; },
        [this] { main_text_window->follow(); }};
    main_text_window->status_repaint = [this] { status_bar->request_repaint(); };
    automap_frame = new vorn_automap_frame(this);
    automap = new vorn_automap_display(this, this, wxID_ANY, "main automap");
    add_panel(automap);
    sinks.automap = &automap->model();
    automap_frame->close_request = [this] { toggle_automap(); };
    automap->renderer()->send_command = [this](const char* word) { process_command(word, true); };
    automap->model().bump_sound = [this] {
        this->audio.play_voice(std::make_unique<vorn_audio_wall_bump>());
    };
    automap->model().store_cell_size = [](int c) { DConfig::get().set(setting::automap_size, c); };
    automap->model().relayout = [this] {
        automap->relayout();
        layout();
    };
    main_text_window->set_automap_overlay(automap, automap_overlay_margin);
    group_display = new vorn_group_display(this, this, wxID_ANY, "main group display");
    add_panel(group_display);
    sinks.group = &group_display->model();
    main_text_window->set_group_overlay(
        group_display, [this](int) { return group_display->model().preferred_height(); },
        [this] { return group_display->model().has_members(); });
    buttons.reset(new vorn_button_groups(this, this));
    for (panel_hooks* group : {(panel_hooks*)&buttons->directions(),
                               (panel_hooks*)&buttons->hints(), (panel_hooks*)&buttons->fkeys()})
        add_panel(group);
    sinks.buttons = &buttons->model();
    buttons->model().actions = {
        [this](const char* line, bool echo, command_origin origin) {
            process_command(line, echo, origin);
        },
        [this] { this->audio.play_voice(std::make_unique<vorn_audio_noise_tick>()); },
        [this] { main_text_window->follow_if_held(); }};
    channel_window.reset(new vorn_channel_window(this, this));
    add_panel(channel_window.get());
    router.set_channel_window(&channel_window->model());

    // The menu bar with every mark from the configuration, and the dialogs it raises; the
    // "&Popups" menu in it belongs to the pop-up windows.
    menu.reset(new main_menu(*this));
    SetMenuBar(menu->build());
    menu->sync_checks();
    Bind(wxEVT_MENU, &vorn_mw::on_menu, this, menu_id::first_handled, menu_id::last_handled);
    popup_menu_items.reset(new popup_menu(*this));
    popups.reset(
        new vorn_popup_manager(this, this, popup_menu_items.get(),
                               {[this](const char* line, bool echo, command_origin origin) {
                                    process_command(line, echo, origin);
                                },
                                [](const char* name) { return DConfig::get().popup_lookup(name); },
                                [](const popup_geometry& g) { DConfig::get().popup_store(g); },
                                [this](vorn_ansi_display* gone) { router.forget_display(gone); }}));
    add_panel(popups.get());
    sinks.popups = popups.get();
    popup_panes.reset(new popup_display_finder(*popups));
    router.set_popups(popup_panes.get());
    popup_menu_items->bind(*popups);

    soundpack = new vorn_soundpack(audio, vorn_client_config_directory());
    soundpack->sounds_on = [] { return DConfig::get().GetSystemAudio() != 0; };
    sinks.sound = soundpack;

    sinks.session = this;
    sinks.config = &panel_commands;
    sinks.text_target = &router;
    sinks.channel = &router;

    layout();
    Refresh();

    constructed = true;
    main_tick_timer.Start(main_tick_ms);
    ping_timer.Start(ping_interval_ms);
    save_timer.Start(save_interval_ms);

    // Without a usable output the setting goes off in the configuration, so the layout report
    // tells the server the truth and the next start does not try again.
    if (DConfig::get().GetSystemAudio() && !audio.start_audio()) {
        vorn_log_if(log_warnings, "Warning in vorn_mw::delayed_initialization() - unable to open "
                                  "audio path.  Disabling in config.\n");
        DConfig::get().SetSystemAudio(0);
        set_menu_check(menu_id::enable_sounds, false);
    }
}

vorn_mw::~vorn_mw() {
    main_tick_timer.Stop();
    ping_timer.Stop();
    save_timer.Stop();
    DConfig::get().detach_ui(this);
    if (the_main_window == this)
        the_main_window = nullptr;
    constructed = false;
}

void vorn_mw::OnTimer(wxTimerEvent& event) {
    switch (event.GetId()) {
    case main_tick_id:
        main_tick();
        break;
    case ping_timer_id:
        send_ping();
        break;
    case save_timer_id:
        save_configuration();
        break;
    default:
        break;
    }
}

void vorn_mw::main_tick() {
    if (!constructed) {
        vorn_log_if(log_warnings, "vorn_mw::OnTimer() - constructor not finished?\n");
        return;
    }
    if (refocus_request) {
        focus_input_line();
        refocus_request = false;
    }

    // Everything this tick read is in the scrollback: one repaint and one scroll-bar update per
    // pane that took text.
    channel_window->model().reset_received();
    socket_handler();
    run_pending_layout();
    if (main_text_window)
        main_text_window->flush_received_text();
    popups->flush_received_text();
    channel_window->model().refresh_received();
    run_animations(main_tick_ms);
    if (main_text_window)
        main_text_window->partial_line_tick();

    if (phase == login_phase::playing && status_report_due)
        send_layout_report();

    if (pending_message_flag) {
        begin_client_message();
        write_main_text(pending_message.c_str());
        pending_message.clear();
        pending_message_flag = false;
    }

    serve_browser_request();

    switch (exit.tick()) {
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

void vorn_mw::serve_browser_request() {
    if (browser_request) {
        browser_request = false;
        if (!launch_browser(browser_url))
            queue_browser_failure(browser_url);
    }
    // A browser that starts and fails at once is reported like one that could not be started.
    fixed_string failed;
    if (poll_browser_launches(&failed))
        queue_browser_failure(failed.c_str());
}

void vorn_mw::queue_browser_failure(const char* url) {
    queue_message("\n");
    queue_message("\n");
    queue_message("Sorry, but I can't seem invoke the FireFox browser.  This is the only browser I "
                  "currently trust.\n");
    queue_message("You can try to get to the link manually by going to:\n");
    queue_message("\n");
    queue_message(url);
    queue_message("\n");
    queue_message("\n");
}

void vorn_mw::exit_process_now(int code) {
    _exit(code);
}

void vorn_mw::shut_down_now() {
    audio.release_audio();
    popups->destroy_all();
    save_configuration();
    Destroy();
}

void vorn_mw::send_ping() {
    if (phase != login_phase::playing)
        return;
    ::send_to_server("kxping");
    ping_watch.Start();
}

void vorn_mw::send_layout_report() {
    status_report_due = false;
    fixed_string line;
    build_layout_report(DConfig::get(), line);
    process_command(line.c_str(), false);
}

void vorn_mw::process_command(const char* line, bool echo) {
    process_client_command(commands, line, echo);
}

void vorn_mw::process_command(const char* line, bool echo, command_origin origin) {
    process_client_command(commands, line, echo, origin);
}

void vorn_mw::clear_channels() {
    channel_window->model().clear_channels();
}

void vorn_mw::send_to_server(const char* line) {
    ::send_to_server(line);
}

const char* vorn_mw::identity() const {
    return DConfig::get().get_uuid();
}

void vorn_mw::process_socket_data(const char* data, int length) {
    decoder.process(data, length, *this);
}

// Before the main text window exists (during construction) the client's text goes to the debug
// log, so that nothing it says is lost.
void vorn_mw::write_main_text(const char* text) {
    if (!main_text_window) {
        vorn_log_if(log_warnings, "vorn_mw - client text: %s", text);
        return;
    }
    main_text_window->add_text(text);
    main_text_window->refresh_text();
}

void vorn_mw::set_ansi_codes(int attribute, int color_code) {
    if (main_text_window)
        main_text_window->set_ansi_codes(attribute, color_code);
}

void vorn_mw::connecting() {
    buttons->model().connection_starting();
    // Text of a diversion the last connection left open must not go to a hidden tab.
    router.end_channel_divert();
    begin_client_message();
    write_main_text("\n");
    write_main_text("Connecting to server...\n");
}

void vorn_mw::connected() {
    decoder.reset();
    if (vorn_line_edit* edit = line_edit())
        edit->select_history_set(history_set_connected);
    Refresh();
}

void vorn_mw::received(const char* data, int length) {
    process_socket_data(data, length);
}

// Color codes of the client's own messages: attribute 0 normal or 1 bright, color 0x3N.
constexpr int normal_attribute = 0, bright_attribute = 1;
constexpr int white_code = 0x37, yellow_code = 0x33;

void vorn_mw::closed(const char* message) {
    decoder.reset();
    phase = login_phase::not_logged_in;
    SetTitle("Mire Vale");
    status_bar->reset();
    status_display->reset();
    group_display->reset();
    automap->model().clear_map();
    buttons->model().connection_closed();
    popups->destroy_all();
    // A connection that ends during password entry never sends the echo back on: the line must
    // not stay invisible.
    if (vorn_line_edit* edit = line_edit()) {
        edit->set_normal_mode();
        edit->select_history_set(history_set_disconnected);
    }

    set_ansi_codes(normal_attribute, white_code);
    write_main_text("\n\n");
    write_main_text(message);
    write_main_text("\n\n");
    write_main_text("To log in again, type '");
    set_ansi_codes(bright_attribute, yellow_code);
    write_main_text("connect");
    set_ansi_codes(normal_attribute, white_code);
    write_main_text("' or use the ");
    set_ansi_codes(bright_attribute, yellow_code);
    write_main_text("File / Connect");
    set_ansi_codes(normal_attribute, white_code);
    write_main_text(" menu option.\n");
    write_main_text("\n");

    layout();
    Refresh();
}

void vorn_mw::save_configuration() {
    if (popups)
        popups->store_all();
    DConfig::get().save_system_config_file();
}

void vorn_mw::flash_hint_buttons() {
    if (buttons)
        buttons->hints().flash_all();
}

void vorn_mw::flash_popup_buttons() {
    if (popups)
        popups->flash_all();
}

void vorn_mw::save_logfile_dialog() {
    wxFileDialog dialog(
        this, "Save Logfile", "", "", "Save as HTML|*.html|Save as Plain Text|*.txt",
        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    const log_format format =
        dialog.GetFilterIndex() == 1 ? log_format::plain_text : log_format::html;
    // The name as the file system knows it, not converted to the client's text.
    save_logfile(std::string(dialog.GetPath().fn_str()), format);
}

void vorn_mw::save_logfile(const std::string& path, log_format format) {
    if (!main_text_window)
        return;
    const std::string message =
        ::save_logfile(main_text_window->core(), path, format, time(nullptr));
    main_text_window->add_text(message.c_str());
    main_text_window->refresh_text();
}

void vorn_mw::queue_message(const char* text) {
    pending_message.append(text);
    pending_message_flag = true;
}

void vorn_mw::open_url(const char* url) {
    safe_strcpy(browser_url, url ? url : "", url_buffer_size);
    vorn_log_if(log_warnings, "open_url() - '%s'.\n", browser_url);
    browser_request = true;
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
    if (w == last_client_w && h == last_client_h) {
        vorn_log_if(log_warnings, "vorn_mw::OnResize() - ignoring double resize.\n");
        return;
    }
    if (w != 0 && h != 0) {
        last_client_w = w;
        last_client_h = h;
    }
    layout();
    Refresh();
}

layout_input vorn_mw::gather_layout_input() const {
    layout_input in;
    GetClientSize(&in.client_w, &in.client_h);
    in.last_client_w = last_client_w;
    in.last_client_h = last_client_h;
    in.phase = phase;

    const DConfig& cfg = DConfig::get();
    in.current_layout = cfg.get(setting::current_layout);
    in.automap_display = cfg.get(setting::automap_display) != 0;
    in.automap_docked = cfg.get(setting::automap_docked) != 0;
    in.direction_buttons = cfg.get(setting::direction_button_enable) != 0;
    in.hint_buttons = cfg.get(setting::hint_button_enable) != 0;
    in.group_status_display = cfg.get(setting::group_status_display);
    in.fkey_buttons = cfg.get(setting::fkey_button_display) != 0;
    in.popup_buttons = cfg.get(setting::popup_display) != 0;
    in.status_bar = cfg.get(setting::status_bar) != 0;
    in.input_height = cfg.get(setting::input_height);
    in.hp_bar = cfg.get(setting::hpbar_enable) != 0;
    in.exp_bar = cfg.get(setting::exp_display) != 0;
    in.enemy_hp_bar = cfg.get(setting::enemy_hpbar_enable) != 0;
    in.channel_window = cfg.get(setting::channel_window_enable) != 0;
    in.channel_window_height = cfg.get(setting::channel_window_height);
    if (automap) {
        in.automap_w = automap->model().display_width();
        in.automap_h = automap->model().display_height();
    }
    in.fkey_width = fkey_row_model::width_for_height(layout_bottom_row_height);
    if (group_display)
        in.group_h = group_display->model().preferred_height();
    return in;
}

void vorn_mw::layout() {
    if (layout_deferred) {
        layout_pending = true;
        return;
    }
    layout_pending = false;
    layout_count++;
    build_background(false);
    current_layout = compute_layout(gather_layout_input());
    place_panels();
}

namespace {

void place(vorn_embedded_window* panel, const layout_place& p) {
    if (!panel || !p.placed)
        return;
    panel->set_geometry(p.rect.x, p.rect.y, p.rect.w, p.rect.h);
    panel->Show(p.shown);
}

// A block of buttons shows only where the layout placed it.
void place(vorn_transparent_window& block, const layout_place& p) {
    if (p.placed)
        block.set_geometry(p.rect.x, p.rect.y, p.rect.w, p.rect.h);
    block.set_shown(p.placed && p.shown);
}

} // namespace

void vorn_mw::run_pending_layout() {
    if (!layout_pending)
        return;
    layout();
    Refresh();
}

void vorn_mw::place_automap() {
    if (!automap)
        return;
    const DConfig& cfg = DConfig::get();
    const bool docked = cfg.get(setting::automap_docked) != 0;
    const bool wanted = cfg.get(setting::automap_display) != 0;
    wxWindow* parent = automap_frame;
    if (docked)
        parent = cfg.get(setting::current_layout) == 0
                     ? static_cast<wxWindow*>(&main_text_window->text_control())
                     : static_cast<wxWindow*>(this);
    if (automap->GetParent() != parent)
        automap->Reparent(parent);
    const layout_place& p = current_layout.automap;
    if (!docked) {
        automap->set_geometry(0, 0, automap->model().display_width(),
                              automap->model().display_height());
        automap->Show();
        automap_frame->SetClientSize(automap->GetSize());
        automap_frame->Show(wanted);
    } else {
        automap_frame->Hide();
        // In the embedded layout the main text window places and shows it.
        if (parent == this) {
            if (p.placed)
                automap->set_geometry(p.rect.x, p.rect.y, p.rect.w, p.rect.h);
            automap->Show(p.placed && wanted);
        }
    }
}

void vorn_mw::place_panels() {
    place_automap();
    place_group_display();
    place(main_text_window, current_layout.main_text);
    place(input_window, current_layout.input_line);

    // The status panels show only while a character plays; the layout says where and which bars.
    const bool playing = character_logged_in();
    const layout_result& r = current_layout;
    status_display->model().set_switches(r.status_hp, r.status_exp, r.status_enemy);
    if (r.status_display.placed) {
        status_display->model().edge_flags = 15;
        status_display->set_geometry(r.status_display.rect.x, r.status_display.rect.y,
                                     r.status_display.rect.w, r.status_display.rect.h);
    }
    status_display->Show(playing && r.status_display.placed);
    if (r.status_bar.placed)
        status_bar->set_geometry(r.status_bar.rect.x, r.status_bar.rect.y, r.status_bar.rect.w,
                                 r.status_bar.rect.h);
    status_bar->Show(playing && r.status_bar.placed);

    place(buttons->directions(), r.direction_buttons);
    place(buttons->hints(), r.hint_buttons);
    place(buttons->fkeys(), r.fkey_buttons);
    place(*channel_window, r.channel_window);
    place(*popups, r.popup_buttons);
}

void vorn_mw::place_group_display() {
    // The left column layouts hold it beside the text; otherwise it floats over the main text,
    // whose window places it.
    const int layout_number = DConfig::get().get(setting::current_layout);
    const bool in_column = layout_number == 1 || layout_number == 2;
    wxWindow* parent = in_column ? static_cast<wxWindow*>(this)
                                 : static_cast<wxWindow*>(&main_text_window->text_control());
    if (group_display->GetParent() != parent)
        group_display->Reparent(parent);
    group_display->model().placement = in_column ? group_in_column : group_in_text;
    const layout_place& p = current_layout.group_display;
    if (in_column && p.placed)
        group_display->set_geometry(p.rect.x, p.rect.y, p.rect.w, p.rect.h);
}

vorn_line_edit* vorn_mw::line_edit() const {
    return input_window ? &input_window->line_edit() : nullptr;
}

void vorn_mw::apply_themes(bool rebuild) {
    const DConfig& cfg = DConfig::get();
    switch_themes(cfg.get(setting::current_theme), cfg.get(setting::current_background_theme));
    if (rebuild)
        build_background(true);
    for (panel_hooks* panel : panels)
        panel->apply_themes();
    layout();
    Refresh();
}

void vorn_mw::apply_fonts() {
    for (panel_hooks* panel : panels)
        panel->apply_fonts();
    layout();
    Refresh();
}

// The group display draws its rows by the settings of the moment ("Bar Invert").
void vorn_mw::repaint() {
    Refresh();
    if (group_display)
        group_display->request_repaint();
}

int vorn_mw::setting_value(setting which) const {
    return DConfig::get().get(which);
}

// Every panel but the two text panes (whose font is the text font) measures and draws again.
// The button font is not taken back into the configuration here: at a login this runs before
// the character's own fonts are applied, and would overwrite them with the previous ones.
void vorn_mw::apply_panel_settings() {
    for (panel_hooks* panel : panels)
        if (panel != static_cast<panel_hooks*>(main_text_window) &&
            panel != static_cast<panel_hooks*>(input_window))
            panel->apply_fonts();
    layout();
    Refresh();
}

void vorn_mw::set_menu_check(int menu_id, bool checked) {
    if (menu)
        menu->set_check(menu_id, checked);
}
// The status panels' visibility follows the settings through the layout; the sky view is the
// status bar's own child.
void vorn_mw::show_status_bar_part(status_bar_part part, bool shown) {
    if (part == status_bar_part::sky && status_bar)
        status_bar->sky_view()->Show(shown);
    layout();
}
void vorn_mw::show_status_bar(bool) {
    layout();
}
void vorn_mw::set_status_display_switch(status_bar_switch which, bool on) {
    if (!status_display)
        return;
    status_display_model& bars = status_display->model();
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
    status_display->force_resize();
}
void vorn_mw::show_status_display(bool) {
    layout();
}
void vorn_mw::show_main_scrollbar(bool) {
    if (main_text_window)
        main_text_window->on_resize(false);
}
void vorn_mw::hide_group_display() {
    if (group_display)
        group_display->Hide();
}
void vorn_mw::enable_channel_window(bool) {
    layout();
}
void vorn_mw::set_automap_size(int size) {
    if (automap)
        automap->model().set_cell_size(size);
}

void vorn_mw::reapply_panels() {
    apply_panel_settings();
    layout();
}

// The "Enable Sounds" setting switches the audio output.
int vorn_mw::start_audio() {
    return audio.start_audio();
}
void vorn_mw::stop_audio() {
    audio.stop_audio();
}

void vorn_mw::focus_input_line() {
    if (vorn_line_edit* edit = line_edit())
        edit->SetFocus();
}

bool vorn_mw::transfer_focus_main(wxWindow* window) {
    if (!window) {
        vorn_log_if(log_warnings, "Error in transfer_focus_main() - null w?\n");
        return false;
    }
    wxWindow* w = window;
    while (w && w != this) {
        if (w->HasFlag(wxFRAME_FLOAT_ON_PARENT))
            return false;
        w = w->GetParent();
    }
    if (!w) {
        if (wxWindow* parent = window->GetParent())
            parent->SetFocus();
        return true;
    }
    focus_input_line();
    refocus_request = true;
    return true;
}

// A close request while a character plays asks first; the answer decides whether to exit.
void vorn_mw::OnClose(wxCloseEvent& event) {
    if (exit.remaining() != 1 && event.CanVeto()) {
        event.Veto();
        // An exit already on its way needs no question, and must not be put off again; a
        // question already open is not asked twice.
        if (exit.remaining() > 1 || (menu && menu->asking()))
            return;
        if (menu)
            menu->verify_program_exit();
        else
            system_shutdown_handler();
        return;
    }
    shut_down_now();
}

void vorn_mw::on_menu(wxCommandEvent& event) {
    if (!menu || !menu->handle(event.GetId()))
        event.Skip();
}

void vorn_mw::OnSetFocus(wxFocusEvent& event) {
    event.Skip();
    focus_input_line();
}

void vorn_mw::build_background(bool force) {
    int w, h;
    GetClientSize(&w, &h);
    if (w == 0 || h == 0) {
        w = std::max(last_client_w, 1);
        h = std::max(last_client_h, 1);
    }
    const DConfig& cfg = DConfig::get();
    vorn_color colors[3] = {color_black, color_black, color_black};
    if (const background_theme* theme = current_background_theme())
        for (int i = 0; i < 3; i++)
            colors[i] = theme->color[i];
    if (back.build(w, h, cfg.get(setting::theme_bg_setting),
                   cfg.get(setting::current_background_theme), colors, force))
        Refresh();
}

void vorn_mw::repaint_handler(wxPaintEvent& /*event*/) {
    wxPaintDC dc(this);
    const vorn_bitmap* picture = back.picture();
    if (!picture) {
        vorn_log_if(log_warnings, "Error in vorn_mw::repaint_handler() - no background image?\n");
        return;
    }
    // Only what was exposed is copied; the logo and its caption go over it on screen, never into
    // the kept picture.
    wxRect exposed = GetUpdateRegion().GetBox();
    if (exposed.IsEmpty())
        exposed = wxRect(0, 0, picture->width(), picture->height());
    back_blitter.blit(dc, *picture, exposed, 0, 0);

    static const wxFont caption_font(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL,
                                     wxFONTWEIGHT_NORMAL, true);
    const wxString caption = KESTREL_WEB_HOST;
    dc.SetFont(caption_font);
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(caption, &tw, &th);
    const wxBitmap* logo = builtin_bitmap(picture_logo);
    const int bw = logo ? logo->GetWidth() : 0, bh = logo ? logo->GetHeight() : 0;
    int W, H;
    GetClientSize(&W, &H);
    const logo_placement p =
        place_logo(DConfig::get().get(setting::current_layout), W, H, bw, bh, tw, th);
    if (logo)
        dc.DrawBitmap(*logo, p.logo_x, p.logo_y, true);
    dc.SetTextForeground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(caption, p.caption_x, p.caption_y);
    logo_rect = p.block;
}

void vorn_mw::on_left_down(wxMouseEvent& event) {
    event.Skip();
    if (!logo_hit(logo_rect, event.GetX(), event.GetY()))
        return;
    // The same page as the web site's menu item.
    const web_link* home = find_web_link(menu_id::web_site);
    open_web_page(web_link_url(*home).c_str(), home->notice);
}

void vorn_mw::open_web_page(const char* url, const char* notice) {
    if (launch_browser(url)) {
        begin_client_message();
        write_main_text("\n");
        write_main_text(notice);
        write_main_text("\n");
    } else {
        queue_browser_failure(url);
    }
}

void vorn_mw::OnEraseBackground(wxEraseEvent& /*event*/) {
    // Painting covers the whole client area; erasing first would only flicker.
}

// main_window_parts: creating the panels and connecting them to the program and to each other.
#include "app/main_window_parts.h"

#include "app/main_input_host.h"
#include "app/main_menu.h"
#include "app/panel_placer.h"
#include "app/popup_menu.h"
#include "app/scrollback_command.h"
#include "app/session_events.h"
#include "app/text_path.h"
#include "app/vorn_mw.h"
#include "audio/audio_voices.h"
#include "config/config_directory.h"
#include "config/dconfig.h"
#include "panels/automap/vorn_automap.h"
#include "panels/buttons/vorn_buttons.h"
#include "panels/channels/vorn_channel_window.h"
#include "panels/group/vorn_group_display.h"
#include "panels/popups/vorn_popups.h"
#include "panels/sky/vorn_sky_bar.h"
#include "panels/status/vorn_status_display.h"
#include "services/soundpack.h"
#include "text/vorn_input_window.h"
#include "text/vorn_main_window.h"

main_window_parts::main_window_parts() = default;
main_window_parts::~main_window_parts() = default;

vorn_line_edit* main_window_parts::line_edit() const {
    return input_window ? &input_window->line_edit() : nullptr;
}

void main_window_parts::create(vorn_mw& window) {
    main_input_host& host = window.input();
    text_path& text = window.text();
    session_events& session = window.events();
    audio_engine& audio = window.audio_output();
    tag_sinks& sinks = text.sinks();
    const auto run_command = [&window](const char* line, bool echo, command_origin origin) {
        window.process_command(line, echo, origin);
    };

    main_text_window = new vorn_main_window(&window, &host, wxID_ANY, "main text window");
    add_panel(main_text_window);
    main_text_window->core().scrollback_dropped = [this, &text] {
        text.queue_message(
            scrollback_dropped_message(main_text_window->core().scrollback_ceiling()).c_str());
    };
    text.router().set_main_window(main_text_window);
    input_window = new vorn_input_window(&window, wxID_ANY, "main", &host);
    add_panel(input_window);
    status_display = new vorn_status_display(&window, &host, wxID_ANY, "main status display");
    add_panel(status_display);
    sinks.status = &status_display->model();
    status_bar = new vorn_status_bar(&window, &host, wxID_ANY, "main status bar");
    add_panel(status_bar);
    sinks.status_bar = &status_bar->model();
    // The status panels show the game only while a character plays; the status bar shows the
    // ping's time, and the sky view as the setting says once a character is in.
    session_hooks status_hooks;
    status_hooks.logged_in = [this, &host] {
        status_bar->sky_view()->Show(host.setting_value(setting::sky_bar) != 0);
    };
    status_hooks.closed = [this] {
        status_bar->reset();
        status_display->reset();
    };
    status_hooks.ping_answered = [this](long ms) { status_bar->add_ping_sample(ms); };
    session.subscribe(status_hooks);
    // The padlock shows while the main text is held; clicking it follows again.
    status_bar->model().main_text = {
        [this] { return main_text_window->core().is_following() != 0; },
        [this] { main_text_window->follow(); }};
    main_text_window->status_repaint = [this] { status_bar->request_repaint(); };

    automap_frame = new vorn_automap_frame(&window);
    automap = new vorn_automap_display(&window, &host, wxID_ANY, "main automap");
    add_panel(automap);
    sinks.automap = &automap->model();
    session_hooks automap_hooks;
    automap_hooks.closed = [this] { automap->model().clear_map(); };
    session.subscribe(automap_hooks);
    // The undocked map's close button switches the map off; it never brings it back.
    automap_frame->close_request = [&host] { host.show_automap(false); };
    automap->renderer()->send_command = [&window](const char* word) {
        window.process_command(word, true);
    };
    automap->model().bump_sound = [&audio] {
        audio.play_voice(std::make_unique<vorn_audio_wall_bump>());
    };
    automap->model().store_cell_size = [](int c) { DConfig::get().set(setting::automap_size, c); };
    automap->model().relayout = [this, &window] {
        automap->relayout();
        window.placer().layout();
    };
    main_text_window->set_automap_overlay(automap, automap_overlay_margin);

    group_display = new vorn_group_display(&window, &host, wxID_ANY, "main group display");
    add_panel(group_display);
    sinks.group = &group_display->model();
    session_hooks group_hooks;
    group_hooks.closed = [this] { group_display->reset(); };
    session.subscribe(group_hooks);
    main_text_window->set_group_overlay(
        group_display, [this](int) { return group_display->model().preferred_height(); },
        [this] { return group_display->model().has_members(); });

    buttons.reset(new vorn_button_groups(&window, &host));
    for (panel_hooks* group : {(panel_hooks*)&buttons->directions(),
                               (panel_hooks*)&buttons->hints(), (panel_hooks*)&buttons->fkeys()})
        add_panel(group);
    sinks.buttons = &buttons->model();
    // The hint buttons of the last connection go when a new one starts; the function keys work
    // while a character plays.
    session_hooks button_hooks;
    button_hooks.connecting = [this] { buttons->model().connection_starting(); };
    button_hooks.logged_in = [this] { buttons->model().logged_in(); };
    button_hooks.closed = [this] { buttons->model().connection_closed(); };
    session.subscribe(button_hooks);
    // Every fired click of an on-screen button: button groups, channel tabs and page buttons and
    // the pop-up bar alike.
    const auto click = [&audio] { audio.play_voice(std::make_unique<vorn_audio_noise_tick>()); };
    buttons->model().actions = {run_command, click, [this] { main_text_window->follow_if_held(); }};

    channel_window.reset(new vorn_channel_window(&window, &host));
    channel_window->click_sound = click;
    add_panel(channel_window.get());
    text.router().set_channel_window(&channel_window->model());

    // The menu bar with every mark from the configuration, and the dialogs it raises; the
    // "P&opups" menu in it belongs to the pop-up windows.
    menu.reset(new main_menu(window));
    window.SetMenuBar(menu->build());
    menu->sync_checks();
    popup_menu_items.reset(new popup_menu(window));
    popups.reset(new vorn_popup_manager(
        &window, &host, popup_menu_items.get(),
        {run_command, [](const char* name) { return DConfig::get().popup_lookup(name); },
         [](const popup_geometry& g) { DConfig::get().popup_store(g); },
         [&text](vorn_ansi_display* gone) { text.router().forget_display(gone); }, click}));
    add_panel(popups.get());
    sinks.popups = popups.get();
    // Pop-up windows live until the connection ends.
    session_hooks popup_hooks;
    popup_hooks.closed = [this] { popups->destroy_all(); };
    session.subscribe(popup_hooks);
    popup_panes.reset(new popup_display_finder(*popups));
    text.router().set_popups(popup_panes.get());
    popup_menu_items->bind(*popups);

    soundpack = new vorn_soundpack(audio, vorn_client_config_directory());
    soundpack->sounds_on = [] { return DConfig::get().GetSystemAudio() != 0; };
    sinks.sound = soundpack;
}

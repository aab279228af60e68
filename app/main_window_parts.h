// main_window_parts: the main window's panels, created and wired in one place: each panel, when
// it is created, gives the program its tag receivers, its session hooks, what the layout reads of
// it and where it goes, its fonts and themes, its flash and its words.
#pragma once

#include <functional>
#include <memory>

class audio_engine;
class command_sink;
class main_commands;
class main_input_host;
class main_menu;
class main_panel_commands;
class main_speech;
class panel_placer;
class popup_display_finder;
class popup_menu;
class search_bar;
class session_events;
class session_state;
class settings_view;
class text_path;
class vorn_automap_display;
class vorn_automap_frame;
class vorn_button_groups;
class vorn_channel_window;
class vorn_group_display;
class vorn_input_window;
class vorn_main_window;
class vorn_popup_manager;
class vorn_soundpack;
class vorn_status_bar;
class vorn_status_display;
class wxFrame;
struct layout_result;

// What the panels are connected to when they are created.
struct panel_wiring {
    // Their parent, and the floating map's.
    wxFrame& frame;
    // Every panel's host: settings, the login state, links and focus, the keys' actions.
    main_input_host& host;
    // The map's bump and the buttons' click.
    audio_engine& audio;
    // The commands the buttons, the map and the pop-up windows run.
    command_sink& commands;
    // Whether a character plays (the status panels show only then).
    const session_state& session;
    // The tag receivers, the router of the server's text, the client's messages.
    text_path& text;
    // The session's news.
    session_events& events;
    // What the layout reads of a panel, and where it goes.
    panel_placer& placer;
    // Font and theme changes.
    settings_view& settings;
    // The server's flashes.
    main_panel_commands& panel_commands;
    // The panels' words, said on their keys.
    main_speech& speech;
    // What the client's commands and the menus act on.
    main_commands& client_commands;
    main_menu& menu;
};

struct main_window_parts {
    // Space around the automap where it floats over the main text.
    static constexpr int automap_overlay_margin = 5;

    main_window_parts();
    ~main_window_parts();
    main_window_parts(const main_window_parts&) = delete;
    main_window_parts& operator=(const main_window_parts&) = delete;

    // Creates every panel as a child of the main window with its host, and connects what the
    // panels ask of each other and of the program.
    void create(const panel_wiring& wiring);

    // The main text window and the input window; the input line takes the focus whenever a
    // panel gives it back. Null until create().
    vorn_main_window* main_text_window = nullptr;
    vorn_input_window* input_window = nullptr;
    // The bars above the input line and the status bar below it.
    vorn_status_display* status_display = nullptr;
    vorn_status_bar* status_bar = nullptr;
    // The automap panel and the small window that holds it when it is not docked.
    vorn_automap_display* automap = nullptr;
    vorn_automap_frame* automap_frame = nullptr;
    // The group members' names and bars.
    vorn_group_display* group_display = nullptr;
    // The direction pad, hint column and function-key row; the channel window.
    std::unique_ptr<vorn_button_groups> buttons;
    std::unique_ptr<vorn_channel_window> channel_window;
    // The pop-up windows with their bar, the "P&opups" menu they drive, and the router's way to
    // their panes.
    std::unique_ptr<popup_menu> popup_menu_items;
    std::unique_ptr<vorn_popup_manager> popups;
    std::unique_ptr<popup_display_finder> popup_panes;
    // The sound cache: kept for the whole process, since voices in the mixer read its samples.
    vorn_soundpack* soundpack = nullptr;
    // The scrollback's search field above the input line, while it is open.
    std::unique_ptr<search_bar> search;

    // The tick's slice of an open search; whether the tick has one to run (a search left to read,
    // text that arrived while the field is open, news of what was found not told yet).
    void search_tick();
    bool search_has_work() const;

  private:
    // Each panel with its registrations, in the order they are created.
    void create_text_panes(const panel_wiring& w);
    void create_status(const panel_wiring& w);
    void create_automap(const panel_wiring& w);
    void create_group(const panel_wiring& w);
    void create_buttons(const panel_wiring& w);
    void create_channels(const panel_wiring& w);
    void create_popups(const panel_wiring& w);
    void create_search(const panel_wiring& w);

    void place_automap(wxFrame& frame, const layout_result& r);
    void place_group_display(wxFrame& frame, const layout_result& r);
    static std::function<void()> click_sound(const panel_wiring& w);
};

// main_window_parts: the main window's panels, created and wired in one place, and the list of
// them that hears font and theme changes.
#pragma once

#include "hud/window_host.h"

#include <algorithm>
#include <memory>
#include <vector>

class main_menu;
class popup_display_finder;
class popup_menu;
class vorn_automap_display;
class vorn_automap_frame;
class vorn_button_groups;
class vorn_channel_window;
class vorn_group_display;
class vorn_input_window;
class vorn_line_edit;
class vorn_main_window;
class vorn_mw;
class vorn_popup_manager;
class vorn_soundpack;
class vorn_status_bar;
class vorn_status_display;

struct main_window_parts {
    // Space around the automap where it floats over the main text.
    static constexpr int automap_overlay_margin = 5;

    main_window_parts();
    ~main_window_parts();
    main_window_parts(const main_window_parts&) = delete;
    main_window_parts& operator=(const main_window_parts&) = delete;

    // Creates every panel as a child of the main window with its host, puts each in the font and
    // theme list and its receiver in the window's tag sinks, and connects what the panels ask of
    // each other and of the program.
    void create(vorn_mw& window);

    // Every panel, for font and theme changes; a panel joins it when it is created.
    void add_panel(panel_hooks* panel) { panels.push_back(panel); }
    // A panel that goes away before the main window (a pop-up) leaves the list first.
    void remove_panel(panel_hooks* panel) {
        panels.erase(std::remove(panels.begin(), panels.end(), panel), panels.end());
    }
    // The input line's editor, or null before it exists.
    vorn_line_edit* line_edit() const;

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
    // The menu bar's handlers and the confirmation dialogs.
    std::unique_ptr<main_menu> menu;
    std::vector<panel_hooks*> panels;
};

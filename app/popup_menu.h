// popup_menu: the main window's "P&opups" menu as the pop-up windows drive it: one check item per
// pop-up, the placeholder while there are none, and the reset command.
#pragma once

#include "app/menu_model.h"
#include "panels/popups/popup_model.h"

#include <string>

class wxFrame;
class wxMenu;
class vorn_popup_manager;

class popup_menu : public popup_menu_ops {
  public:
    // The menu bar finds the menu by the title the menu tree gives it.
    static constexpr const char* title = popups_menu_title;

    explicit popup_menu(wxFrame& frame) : frame(frame) {}

    // A menu holding only the disabled "Not Connected".
    static wxMenu* placeholder_menu();

    void add_popup_menu_item(int id, const std::string& label) override;
    void set_popup_check(int id, bool on) override;
    void reset_popup_menu() override;

    // Menu commands 94..109 toggle their pop-ups, 111 puts every window back at the start.
    void bind(vorn_popup_manager& popups);

  private:
    wxMenu* find_menu() const;

    wxFrame& frame;
};

#include "app/text_router.h"

// The text router's way to the pop-ups' panes.
class popup_display_finder : public popup_displays {
  public:
    explicit popup_display_finder(vorn_popup_manager& popups) : popups(popups) {}
    vorn_ansi_display* display_of(const char* name) override;

  private:
    vorn_popup_manager& popups;
};

// A panel host for widget tests: settings from a table, a login flag, and the links and focus
// hand-backs it was asked for.
#pragma once

#include "config/panel_host.h"

#include <string>
#include <vector>

class test_panel_host : public panel_host {
  public:
    // The scroll bar and links start on, as in a new character's configuration.
    test_panel_host() {
        (*this)[setting::mw_scrollbar_enable] = 1;
        (*this)[setting::url_hotlinking] = 1;
    }

    int& operator[](setting which) { return values[(int)which]; }
    int setting_value(setting which) const override { return values[(int)which]; }
    bool character_logged_in() const override { return logged_in; }
    void open_url(const char* url) override { urls.push_back(url); }
    bool transfer_focus_main(wxWindow* window) override {
        focus_calls.push_back(window);
        return takes_focus;
    }

    int values[setting_count] = {};
    bool logged_in = false;
    // What transfer_focus_main answers: false leaves the focus with the window that asked.
    bool takes_focus = false;
    std::vector<std::string> urls;
    std::vector<wxWindow*> focus_calls;
};

// The one way from a panel to the program around it: settings, login state, links and focus.
#pragma once

#include "config/char_cfg.h"
#include "hud/window_host.h"

// Handed to each panel at construction; the main window implements it, tests implement it over
// a table of settings.
class panel_host : public window_host {
  public:
    // A setting of the character in use; 0 while there is none.
    virtual int setting_value(setting which) const = 0;
    // Whether a character is in the game.
    virtual bool character_logged_in() const = 0;
    // Opens a web address in the player's browser (served by the next tick).
    virtual void open_url(const char* url) = 0;
};

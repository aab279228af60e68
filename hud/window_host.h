// What a custom-drawn window asks of the program around it at the level of the window itself.
#pragma once

class wxWindow;

class window_host {
  public:
    virtual ~window_host() = default;
    // Hands the keyboard focus back to the main input line; false when the focus should stay
    // where it is (a window floating over the main window keeps it).
    virtual bool transfer_focus_main(wxWindow* window) = 0;
};

// What every panel hears when the player changes the fonts or the color themes. The main window
// walks one list of its panels, custom-drawn windows and button blocks alike, and calls these.
class panel_hooks {
  public:
    virtual ~panel_hooks() = default;
    // The fonts were rebuilt: measure again, relayout, redraw.
    virtual void apply_fonts() {}
    // The theme colors changed: redraw in the new colors.
    virtual void apply_themes() {}
};

// What the display server lets the program do with its windows: an X server places top-level
// windows where the program asks, a Wayland compositor never does (nor tells where they are);
// a seat without a pointer (a headless compositor, a kiosk) has no use for tool tips.
#pragma once

#include <wx/string.h>

class wxWindow;

// True when top-level windows can be moved by the program and report where they are.
bool display_places_windows();

// True when the display has a pointer for tool tips to appear under.
bool display_has_pointer();

// Gives window the tool tip, or none when tip is empty. Where no pointer could ever show it,
// nothing is set: the toolkit looks for the pointer whenever a tip changes, and complains on
// every change when the seat has none.
void set_window_tool_tip(wxWindow* window, const wxString& tip);

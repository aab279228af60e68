// What the display server lets the program do, asked of the toolkit and of the drawing kit under
// it.
#include "util/wx_display_server.h"

#include <gdk/gdk.h>
#include <wx/utils.h>
#include <wx/window.h>

bool display_places_windows() {
    return wxGetDisplayInfo().type != wxDisplayWayland;
}

bool display_has_pointer() {
    GdkDisplay* display = gdk_display_get_default();
    // A display without a default seat is one without input devices at all.
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    return seat && (gdk_seat_get_capabilities(seat) & GDK_SEAT_CAPABILITY_POINTER);
}

void set_window_tool_tip(wxWindow* window, const wxString& tip) {
    if (!window || !display_has_pointer())
        return;
    if (tip.empty())
        window->UnsetToolTip();
    else
        window->SetToolTip(tip);
}

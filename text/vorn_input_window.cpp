// The input line's frame: a thin white outline that flashes, around the line edit.
#include "text/vorn_input_window.h"

#include "hud/vorn_accessible.h"
#include "text/input_line_host.h"

#include <algorithm>

vorn_input_window::vorn_input_window(wxWindow* parent, wxWindowID id, const wxString& name,
                                     input_line_host* host)
    : vorn_embedded_window(parent, host, id, name), edit(new vorn_line_edit(this, name, host)) {
    // The screen reader names the line itself: its name is said with the focus, which the line
    // keeps, and new game text is presented through it.
    accessible_input_line(edit, "Command line");
    Bind(wxEVT_SET_FOCUS, &vorn_input_window::on_set_focus, this);
    // A typed character is painted at once. The toolkit paints at a lower priority than the
    // tick and the socket, and a screen reader that holds each key for a while leaves the tick
    // behind, so during a flood the catching-up ticks would keep the line from showing it.
    edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        event.Skip();
        edit->Update();
    });
    on_resize(false);
}

void vorn_input_window::apply_fonts() {
    edit->refresh_font();
}

void vorn_input_window::on_set_focus(wxFocusEvent&) {
    // A click on the frame types into the line.
    edit->SetFocus();
}

void vorn_input_window::on_resize(bool) {
    const wxSize size = GetClientSize();
    edit->SetSize(2, 1, std::max(size.GetWidth() - 4, 1), std::max(size.GetHeight() - 2, 1));
    request_repaint();
}

void vorn_input_window::render(vorn_bitmap* target) {
    const int w = target->width();
    const int h = target->height();
    target->Clear(&color_black);
    // While flashing, every frame line is white on odd steps and black on even ones.
    const vorn_color* frame = nullptr;
    if (flash_steps > 0)
        frame = (flash_steps & 1) ? &color_white : &color_black;
    target->DrawEdges(w, h, edge_left | edge_right | edge_top | edge_bottom, frame);
}

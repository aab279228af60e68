// vorn_frame: the base of the client's top-level windows.
#include "hud/vorn_frame.h"

vorn_frame::vorn_frame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
    SetName(wxString("vorn frame ") + title);
}

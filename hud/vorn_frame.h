// vorn_frame: the base of the client's top-level windows.
#pragma once

#include <wx/frame.h>

class vorn_frame : public wxFrame {
  public:
    // Creates the frame and names it "vorn frame " + title, so each window is findable by name.
    vorn_frame(wxWindow* parent, wxWindowID id, const wxString& title,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = wxDEFAULT_FRAME_STYLE);
};

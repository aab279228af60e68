// vorn_input_window: the framed panel around the input line.
#pragma once

#include "hud/vorn_embedded_window.h"
#include "text/vorn_line_edit.h"

class input_line_host;

// The panel: a thin frame (white, with a grey shade inside the left edge) around the line edit.
class vorn_input_window : public vorn_embedded_window {
  public:
    vorn_input_window(wxWindow* parent, wxWindowID id, const wxString& name, input_line_host* host);

    vorn_line_edit& line_edit() { return *edit; }
    accessible_role accessible_kind() const override { return accessible_role::filler; }

    void on_resize(bool buffer_recreated) override;
    void render(vorn_bitmap* target) override;
    bool animation_callback(int elapsed_ms) override { return flash_tick(elapsed_ms); }
    // The line edit takes the new text font.
    void apply_fonts() override;

  private:
    void on_set_focus(wxFocusEvent& event);

    vorn_line_edit* edit; // a child window: destroyed with the panel
};

// vorn_group_display: the group display on screen, a thin window over group_model that the main
// window puts in its left column or over the main text.
#pragma once

#include "hud/vorn_embedded_window.h"
#include "panels/group/group_model.h"

#include <string>

class panel_host;

class vorn_group_display : public vorn_embedded_window {
  public:
    // Created hidden and empty, its rows measured in the panel font.
    vorn_group_display(wxWindow* parent, panel_host* host, wxWindowID id,
                       const wxString& name = "main group display");

    // The rows are drawn for whatever size the panel has; nothing to lay out.
    void on_resize(bool) override {}
    void render(vorn_bitmap* target) override;
    // Hidden and empty; neither resizes nor repaints.
    virtual void reset() { group.reset(); }
    void apply_fonts() override { group.update_font_metrics(); }
    void apply_themes() override { request_repaint(); }

    group_model& model() { return group; }
    // Each member with health, mana and movement in percent.
    std::string accessible_description() const override;

  private:
    void on_mouse(wxMouseEvent& event);
    void on_set_focus(wxFocusEvent& event);

    group_model group;
    // The tool tip on show, so that moving within one member's row does not set it again.
    std::string tip_shown;
};

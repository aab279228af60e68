// vorn_sky_bar: the sky view on screen, a strip inside the status bar.
#pragma once

#include "hud/vorn_embedded_window.h"
#include "panels/sky/sky_model.h"

#include <string>

class vorn_sky_bar : public vorn_embedded_window {
  public:
    // Shows sky, which the status bar owns and feeds.
    vorn_sky_bar(wxWindow* parent, window_host* host, sky_model& sky, wxWindowID id,
                 const wxString& name);
    ~vorn_sky_bar() override;

    void on_resize(bool) override { request_repaint(); }
    void render(vorn_bitmap* target) override { sky.render(*target); }
    sky_model& model() { return sky; }
    // The time of day and the weather in words.
    std::string accessible_description() const override;

  private:
    void on_set_focus(wxFocusEvent& event);
    void update_tool_tip();

    sky_model& sky;
    std::string tip_shown;
};

// The automap on screen: vorn_automap_renderer (the square map with its animations and compass),
// vorn_automap_display (the framed panel with the title bar that owns the map and the renderer)
// and vorn_automap_frame (the small "Mire Vale Map" window that holds the panel when undocked).
#pragma once

#include "hud/vorn_embedded_window.h"
#include "hud/vorn_frame.h"
#include "panels/automap/automap_model.h"

#include <functional>

class panel_host;

class vorn_automap_renderer : public vorn_embedded_window {
  public:
    vorn_automap_renderer(wxWindow* parent, window_host* host, automap_model& map, wxWindowID id,
                          const wxString& name);

    void on_resize(bool) override { request_repaint(); }
    void render(vorn_bitmap* target) override { map.render(*target); }

    // The area, the exits and the combat state in words.
    std::string accessible_description() const override;

    // A direction clicked on the compass, sent as if typed.
    std::function<void(const char* word)> send_command;

  private:
    void on_mouse(wxMouseEvent& event);
    void on_set_focus(wxFocusEvent& event);

    automap_model& map;
};

class vorn_automap_display : public vorn_embedded_window {
  public:
    vorn_automap_display(wxWindow* parent, panel_host* host, wxWindowID id, const wxString& name);

    void on_resize(bool) override { request_repaint(); }
    void render(vorn_bitmap* target) override;
    // The slide and bump every tick, and the frame's flash; it leaves the animation list when
    // both are over and joins it again when the map starts moving.
    bool animation_callback(int elapsed_ms) override;
    void apply_fonts() override { relayout(); }
    void apply_themes() override { request_repaint(); }

    // Sizes the panel to the map and places the renderer in it.
    void relayout();

    automap_model& model() { return map; }
    // Around the map picture, which says what it shows.
    accessible_role accessible_kind() const override { return accessible_role::filler; }
    vorn_automap_renderer* renderer() const { return view; }

  private:
    void on_set_focus(wxFocusEvent& event);

    automap_model map;
    vorn_automap_renderer* view = nullptr;
};

class vorn_automap_frame : public vorn_frame {
  public:
    explicit vorn_automap_frame(wxWindow* parent);
    // Closing the window only hides the map: the main window switches the setting off.
    std::function<void()> close_request;

  private:
    void on_close(wxCloseEvent& event);
};

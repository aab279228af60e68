// The status panels on screen: vorn_status_display_base (flash, focus, tool tips),
// vorn_status_display (the bars) and vorn_status_bar (icons, sky, clock, ping, padlock).
#pragma once

#include "hud/vorn_embedded_window.h"
#include "panels/status/status_bar_model.h"
#include "panels/status/status_display_model.h"

#include <string>

class panel_host;
class vorn_sky_bar;

class vorn_status_display_base : public vorn_embedded_window {
  public:
    vorn_status_display_base(wxWindow* parent, window_host* host, wxWindowID id,
                             const wxString& name);

    bool animation_callback(int elapsed_ms) override { return flash_tick(elapsed_ms); }
    virtual void reset() = 0;

  protected:
    // Sets the tool tip only when its text changes (null removes it).
    void set_tool_tip(const char* text);

  private:
    void on_set_focus(wxFocusEvent& event);

    std::string tip_shown;
    bool has_tip = false;
};

class vorn_status_display : public vorn_status_display_base {
  public:
    vorn_status_display(wxWindow* parent, panel_host* host, wxWindowID id, const wxString& name);

    void on_resize(bool) override;
    void render(vorn_bitmap* target) override { bars.render(*target, get_flash_steps()); }
    void reset() override { bars.reset(); }
    void apply_fonts() override { on_resize(false); }
    void apply_themes() override { request_repaint(); }

    status_display_model& model() { return bars; }
    // Health, mana, movement, the enemy and experience in words.
    std::string accessible_description() const override;

  private:
    void on_mouse(wxMouseEvent& event);

    status_display_model bars;
};

class vorn_status_bar : public vorn_status_display_base {
  public:
    vorn_status_bar(wxWindow* parent, panel_host* host, wxWindowID id, const wxString& name);

    void on_resize(bool) override;
    void render(vorn_bitmap* target) override { bar.render(*target, get_flash_steps()); }
    void reset() override { bar.reset(); }
    void apply_fonts() override { on_resize(false); }

    status_bar_model& model() { return bar; }
    // Conditions, ping and the game time in words.
    std::string accessible_description() const override;
    vorn_sky_bar* sky_view() const { return sky; }
    void add_ping_sample(long ms) { bar.add_ping_sample(ms); }

  private:
    void on_mouse(wxMouseEvent& event);

    status_bar_model bar;
    vorn_sky_bar* sky = nullptr;
    // The built-in pictures as drawn: padlock, then the five condition icons.
    vorn_bitmap pictures[1 + status_bar_model::condition_count];
};

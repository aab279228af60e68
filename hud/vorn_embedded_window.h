// vorn_embedded_window: the base of every custom-drawn panel (back buffer, paint cycle,
// animation list and flash); vorn_transparent_window: the rectangle of a block of buttons.
#pragma once

#include "hud/accessible_peer.h"
#include "hud/vorn_bitmap.h"
#include "hud/window_host.h"
#include "hud/wx_bitmap_blit.h"

#include <string>
#include <wx/window.h>

// Device pixels per pixel of the screen the window is on (1 .. vorn_bitmap::max_scale): the scale
// its back buffer is drawn at.
int window_scale(const wxWindow* window);

// Every custom-drawn window is its own accessible_peer: by default an unnamed panel; the panels,
// panes and buttons say what they are.
class vorn_embedded_window : public wxWindow, public panel_hooks, public accessible_peer {
  public:
    // A flash blinks for this many steps of flash_default_period_ms.
    static constexpr int flash_start_steps = 16;
    static constexpr int flash_default_period_ms = 200;

    // host may be null (a window on its own in a test): the focus then stays where it is.
    vorn_embedded_window(wxWindow* parent, window_host* host, wxWindowID id, const wxString& name,
                         const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxSize(20, 20), long style = wxBORDER_NONE);
    ~vorn_embedded_window() override;

    // Called at the end of every geometry change; buffer_recreated when the size changed.
    virtual void on_resize(bool buffer_recreated) = 0;
    // Draws the whole content into target (the back buffer, already the window's size).
    virtual void render(vorn_bitmap* target) = 0;
    // One animation step; false leaves the animation list.
    virtual bool animation_callback(int elapsed_ms);
    virtual void set_geometry(int x, int y, int width, int height);
    virtual void set_size(int width, int height);
    virtual void force_resize() { on_resize(true); }

    // The keyboard stays with the input line: the toolkit never hands the focus to a custom-drawn
    // window on its own (when the frame is activated, or by Tab), so none takes it from the line
    // and none is announced as focused. A window may still take it when asked to.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    void Refresh(bool erase = true, const wxRect* rect = nullptr) override {
        wxWindow::Refresh(erase, rect);
    }
    // A repaint without background erase, of the whole window.
    void request_repaint() { wxWindow::Refresh(false, nullptr); }
    // A repaint of one rectangle only (window coordinates): the picture is kept between paints,
    // so a panel that changed a few rows asks for just those to reach the screen.
    void request_repaint(int x, int y, int width, int height) {
        const wxRect area(x, y, width, height);
        wxWindow::Refresh(false, &area);
    }

    void start_flash();
    // The standard animation step of flashing panels.
    bool flash_tick(int elapsed_ms);

    // Hands the keyboard focus back to the main input line through the host; false when it
    // stays here.
    bool return_focus();

    // The name the accessibility bus reads for this window, UTF-8 (windows that know better
    // override accessible_name).
    void set_accessible_label(std::string label) { accessible_label = std::move(label); }
    std::string accessible_name() const override { return accessible_label; }

    const vorn_bitmap& back_buffer() const { return buffer; }
    int get_flash_steps() const { return flash_steps; }
    bool is_animating() const;

  protected:
    // The step machine behind flashes (and the text control's auto-scroll and color flashes):
    // steps count down by one every period; the renderer reads them.
    void set_steps(int steps, int period_ms) {
        flash_last_step = 0;
        flash_steps = steps;
        flash_elapsed = 0;
        flash_period = period_ms;
    }
    void advance_steps(int elapsed_ms);
    // Repaints when the step count changed since it was last drawn.
    void repaint_if_step_changed() {
        if (flash_steps != flash_last_step) {
            flash_last_step = flash_steps;
            request_repaint();
        }
    }
    int flash_last_step = 0;
    int flash_steps = 0;
    std::string accessible_label;

  private:
    friend void start_animation(vorn_embedded_window* window);
    friend void stop_animation(vorn_embedded_window* window);
    friend void run_animations(int elapsed_ms);
    friend int animation_list_length();

    void on_paint(wxPaintEvent& event);
    void on_size(wxSizeEvent&) {}
    void on_erase(wxEraseEvent&) {}
    // A new back buffer when the size changed; true when it was recreated.
    bool fit_buffer(int& width, int& height);

    window_host* host;
    vorn_bitmap buffer;
    bitmap_blitter blitter;
    vorn_embedded_window* next_animating = nullptr;
    bool in_animation_list = false;
    int flash_elapsed = 0;
    int flash_period = flash_default_period_ms;

    wxDECLARE_EVENT_TABLE();
};

// The global animation list, newest first.
void start_animation(vorn_embedded_window* window);
void stop_animation(vorn_embedded_window* window);
// Called once per 20 ms tick; a window whose callback returns false leaves the list.
void run_animations(int elapsed_ms);
int animation_list_length();
// Whether run_animations has anything to do: some window animates (a flash, a color flash, an
// auto-scroll, the map's slide). Only start_animation makes it true again, always on the GUI
// thread (from a tag, a key or a configuration command): the tick that then follows must run.
bool animation_has_work();

// The rectangle of a block of buttons; the subclasses own the buttons and place them.
class vorn_transparent_window : public panel_hooks {
  public:
    explicit vorn_transparent_window(wxWindow* parent) : parent(parent) {}
    virtual ~vorn_transparent_window() = default;

    virtual void show(bool on) = 0;
    virtual void layout() = 0;
    virtual void render_faces() = 0;

    void set_geometry(int new_x, int new_y, int new_width, int new_height) {
        x = new_x;
        y = new_y;
        width = new_width;
        height = new_height;
        layout();
    }
    void set_shown(bool on) {
        shown = on ? 1 : 0;
        show(on);
    }
    bool is_shown() const { return shown != 0; }

  protected:
    int x = 0, y = 0, width = 10, height = 10;
    int shown = 1;
    wxWindow* parent;
};

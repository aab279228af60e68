// vorn_embedded_window: back buffer, paint cycle, the animation list and the flash.
#include "hud/vorn_embedded_window.h"

#include "hud/vorn_accessible.h"
#include "hud/vorn_font.h"
#include "util/debug_log.h"

#include <algorithm>
#include <cmath>
#include <wx/dcclient.h>

namespace {

vorn_embedded_window* animation_head = nullptr;
// While run_animations walks the list, the window it will visit next. Unlinking that window
// (from inside a callback) moves it on, so the walk never reaches an unlinked or destroyed one.
vorn_embedded_window* walk_next = nullptr;
// The window whose callback runs; cleared if that window is destroyed inside its own callback.
vorn_embedded_window* walk_current = nullptr;

int at_least_one(int side) {
    return side < 1 ? 1 : side;
}

} // namespace

int window_scale(const wxWindow* window) {
    // The toolkit reports whole factors; anything else is rounded to the nearest one we draw.
    const int factor = (int)std::lround(window->GetContentScaleFactor());
    return std::clamp(factor, 1, vorn_bitmap::max_scale);
}

wxBEGIN_EVENT_TABLE(vorn_embedded_window, wxWindow) EVT_PAINT(vorn_embedded_window::on_paint)
    EVT_SIZE(vorn_embedded_window::on_size) EVT_ERASE_BACKGROUND(vorn_embedded_window::on_erase)
        wxEND_EVENT_TABLE()

            vorn_embedded_window::vorn_embedded_window(wxWindow* parent, window_host* host,
                                                       wxWindowID id, const wxString& name,
                                                       const wxPoint& pos, const wxSize& size,
                                                       long style)
    : wxWindow(parent, id, pos, size, style, name), host(host),
      buffer(at_least_one(size.GetWidth()), at_least_one(size.GetHeight())) {
    // Nor does the toolkit pick it as the first window of the frame to focus when the frame is
    // shown (it takes the first one that can take the focus).
    SetCanFocus(false);
    accessible_attach(this, this);
}

vorn_embedded_window::~vorn_embedded_window() {
    accessible_detach(this);
    stop_animation(this);
    if (walk_current == this)
        walk_current = nullptr;
}

bool vorn_embedded_window::return_focus() {
    return host && host->transfer_focus_main(this);
}

bool vorn_embedded_window::animation_callback(int) {
    vorn_log_if(log_errors, "Error in vorn_embedded_window::animation_callback(), this handler "
                            "should never be called.\n");
    return false;
}

// The buffer always has the window's size and its screen's scale, so comparing with it is
// comparing with the window.
bool vorn_embedded_window::fit_buffer(int& width, int& height) {
    width = at_least_one(width);
    height = at_least_one(height);
    const int scale = window_scale(this);
    if (buffer.width() == width && buffer.height() == height && buffer.scale() == scale)
        return false;
    vorn_font::set_device_scale(scale);
    buffer.Create(width, height, scale);
    return true;
}

void vorn_embedded_window::set_geometry(int x, int y, int width, int height) {
    const bool recreated = fit_buffer(width, height);
    SetSize(x, y, width, height, wxSIZE_AUTO);
    on_resize(recreated);
}

void vorn_embedded_window::set_size(int width, int height) {
    const bool recreated = fit_buffer(width, height);
    SetSize(-1, -1, width, height, wxSIZE_USE_EXISTING);
    on_resize(recreated);
}

void vorn_embedded_window::on_paint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (!IsShown())
        return;
    // The window moved to a screen of another scale (or learnt its scale only when shown): the
    // picture is drawn anew in that many device pixels.
    if (window_scale(this) != buffer.scale()) {
        int width = buffer.width(), height = buffer.height();
        fit_buffer(width, height);
        on_resize(true);
    }
    render(&buffer);
    // Only what the toolkit asked for is converted and put on screen: a panel that asked for a few
    // rows costs a few rows. A region of several pieces goes as its bounding box, one copy. A paint
    // that names no region gets the whole picture (the device context still clips it).
    wxRect changed = GetUpdateRegion().GetBox();
    if (changed.IsEmpty())
        changed = wxRect(0, 0, buffer.width(), buffer.height());
    blitter.blit(dc, buffer, changed, 0, 0);
}

void vorn_embedded_window::start_flash() {
    set_steps(flash_start_steps, flash_default_period_ms);
    start_animation(this);
    repaint_if_step_changed();
}

void vorn_embedded_window::advance_steps(int elapsed_ms) {
    flash_elapsed += elapsed_ms;
    if (flash_elapsed >= flash_period) {
        flash_elapsed = elapsed_ms < flash_period ? flash_elapsed - flash_period : 0;
        flash_steps -= 1;
    }
}

bool vorn_embedded_window::flash_tick(int elapsed_ms) {
    advance_steps(elapsed_ms);
    repaint_if_step_changed();
    return flash_steps > 0;
}

bool vorn_embedded_window::is_animating() const {
    return in_animation_list;
}

void start_animation(vorn_embedded_window* window) {
    if (!window || window->in_animation_list)
        return;
    window->next_animating = animation_head;
    window->in_animation_list = true;
    animation_head = window;
}

void stop_animation(vorn_embedded_window* window) {
    if (!window || !window->in_animation_list)
        return;
    vorn_embedded_window** link = &animation_head;
    while (*link && *link != window)
        link = &(*link)->next_animating;
    if (*link)
        *link = window->next_animating;
    if (walk_next == window)
        walk_next = window->next_animating;
    window->next_animating = nullptr;
    window->in_animation_list = false;
}

void run_animations(int elapsed_ms) {
    vorn_embedded_window* w = animation_head;
    while (w) {
        walk_next = w->next_animating;
        walk_current = w;
        const bool keep = w->animation_callback(elapsed_ms);
        if (!keep && walk_current)
            stop_animation(w);
        w = walk_next;
    }
    walk_next = nullptr;
    walk_current = nullptr;
}

bool animation_has_work() {
    return animation_head != nullptr;
}

int animation_list_length() {
    int n = 0;
    for (vorn_embedded_window* w = animation_head; w; w = w->next_animating)
        n++;
    return n;
}

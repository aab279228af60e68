// vorn_ansi_display: layout of the text control and scroll bar, the frame, the flash, and the
// scroll-bar, wheel and focus events of the ANSI pane.
#include "text/vorn_ansi_display.h"

#include "hud/fonts.h"
#include "hud/vorn_accessible.h"
#include "hud/vorn_font.h"

#include <algorithm>

namespace {

// Frame colors: inner and outer rectangle.
struct frame_colors {
    vorn_color inner;
    vorn_color outer;
};

constexpr frame_colors frame_flash_on{{255, 255, 255}, {255, 255, 255}};
constexpr frame_colors frame_flash_off{{0, 0, 0}, {0, 0, 0}};
constexpr frame_colors frame_following{{128, 128, 128}, {255, 255, 255}};
constexpr frame_colors frame_held{held_frame_inner, held_frame_outer};

// The outline of (x0, y0)-(x1, y1), both corners included.
void draw_rectangle(vorn_bitmap* target, int x0, int y0, int x1, int y1, const vorn_color* c) {
    target->DrawLine(x0, y0, x1, y0, c);
    target->DrawLine(x0, y1, x1, y1, c);
    target->DrawLine(x0, y0, x0, y1, c);
    target->DrawLine(x1, y0, x1, y1, c);
}

} // namespace

// ---------------------------------------------------------------- scroll bar

wxBEGIN_EVENT_TABLE(vorn_ansi_scrollbar, wxScrollBar) EVT_SCROLL(vorn_ansi_scrollbar::on_scroll)
    wxEND_EVENT_TABLE()

        vorn_ansi_scrollbar::vorn_ansi_scrollbar(vorn_ansi_display* display)
    : wxScrollBar(display, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL,
                  wxDefaultValidator, "scrollBar"),
      owner(display) {}

void vorn_ansi_scrollbar::on_scroll(wxScrollEvent& event) {
    owner->scroll_bar_event(event.GetPosition());
}

// ---------------------------------------------------------------- the pane

wxBEGIN_EVENT_TABLE(vorn_ansi_display, vorn_embedded_window)
    EVT_MOUSEWHEEL(vorn_ansi_display::on_mouse_wheel) EVT_SET_FOCUS(vorn_ansi_display::on_set_focus)
        wxEND_EVENT_TABLE()

            vorn_ansi_display::vorn_ansi_display(wxWindow* parent, panel_host* host, wxWindowID id,
                                                 const wxString& name, const wxPoint& pos,
                                                 const wxSize& size)
    : vorn_embedded_window(parent, host, id, name, pos, size), host(host),
      text(this, host, name + " text", text_font), display_core(text.model()),
      never_hold(display_core.never_hold), scrollbar(this) {
    text.set_owner(this);
    scrollbar_width = scrollbar.GetBestSize().x;
    display_core.repaint_request = [this] { repaint_both(); };
    display_core.scrollbar_needs_update = [this] { update_scrollbar(); };
    display_core.status_repaint = [this] {
        if (status_repaint)
            status_repaint();
    };
    display_core.line_completed = [this](const std::string& line) { line_completed(line); };
}

// The hooks point into this window; nothing may reach them while the members go away.
vorn_ansi_display::~vorn_ansi_display() {
    display_core.repaint_request = nullptr;
    display_core.scrollbar_needs_update = nullptr;
    display_core.status_repaint = nullptr;
    display_core.line_completed = nullptr;
    text.set_owner(nullptr);
}

void vorn_ansi_display::line_completed(const std::string&) {}

void vorn_ansi_display::repaint_both() {
    request_repaint();
    text.request_repaint();
}

void vorn_ansi_display::refresh_text() {
    display_core.received_text = 0;
    text.request_repaint();
    update_scrollbar();
}

bool vorn_ansi_display::flush_received_text() {
    if (!display_core.received_text)
        return false;
    refresh_text();
    return true;
}

void vorn_ansi_display::set_wrap_and_rerender(bool wrap) {
    text.model().wrap_enabled = wrap ? 1 : 0;
    display_core.rerender();
}

void vorn_ansi_display::apply_fonts() {
    set_display_font(text_font);
}

void vorn_ansi_display::set_display_font(vorn_font* font) {
    const long rewraps = text.model().rewrap_count();
    text.set_font(font, host && host->setting_value(setting::compact_mode) != 0);
    display_core.reapply_color();
    // An unchanged font leaves the lines, the scroll range and the picture as they were.
    if (text.model().rewrap_count() == rewraps)
        return;
    update_scrollbar();
    repaint_both();
}

void vorn_ansi_display::show_scrollbar(bool on) {
    const int flag = on ? 1 : 0;
    if (flag == scrollbar_shown)
        return;
    scrollbar_shown = flag;
    // The subclass's layout too: the main window's overlays follow the text control's width.
    force_resize();
}

void vorn_ansi_display::update_scrollbar() {
    accessible_quiet_value_changes(&scrollbar);
    const toolkit_scroll_bar_settings s = toolkit_scroll_bar(display_core.scroll_bar_state());
    scrollbar.SetScrollbar(s.nudge.first, s.nudge.page, s.nudge.last, s.nudge.page);
    scrollbar.SetScrollbar(s.shown.first, s.shown.page, s.shown.last, s.shown.page);
}

// ---------------------------------------------------------------- events

void vorn_ansi_display::scroll_bar_event(int position) {
    display_core.scroll_bar_moved(position);
    if (!return_focus())
        SetFocus();
}

// The text control has its own wheel handler; this one serves the frame and any part of the pane
// the text control does not cover.
void vorn_ansi_display::on_mouse_wheel(wxMouseEvent& event) {
    display_core.mouse_wheel(event.GetWheelRotation());
}

// Panels never keep the keyboard focus: it goes back to the input line.
void vorn_ansi_display::on_set_focus(wxFocusEvent& event) {
    if (!return_focus())
        event.Skip();
}

// ---------------------------------------------------------------- layout and painting

void vorn_ansi_display::on_resize(bool) {
    layout_children();
}

void vorn_ansi_display::layout_children() {
    int w, h;
    GetSize(&w, &h);
    const wxSize bar = scrollbar.GetBestSize();
    scrollbar_width = bar.x;
    const int sw = scrollbar_width;
    // The toolkit cannot fit its scroll bar (a trough and a thumb that can be grabbed) into less
    // than its own least height, and complains at every allocation if made to. A pane that
    // short (a frame's contents are a pixel or so high while a window manager decorates it, and
    // a player may shrink a pop-up that far) still gives the bar that much; the pane clips the
    // rest.
    scrollbar.SetSize(w - sw, 0, std::max(sw, 1), std::max(h, std::max(bar.y, 1)));
    // Every relayout returns the view to the end.
    if (!display_core.is_following())
        display_core.follow();
    scrollbar.Show(scrollbar_shown != 0);
    const int sb = scrollbar_shown ? sw : 0;
    if (frame_shown)
        text.set_geometry(frame_inset, frame_inset, std::max(w - sb - 2 * frame_inset, 1),
                          std::max(h - 2 * frame_inset, 1));
    else
        text.set_geometry(0, 0, std::max(w - sb, 1), std::max(h, 1));
    update_scrollbar();
    request_repaint();
}

void vorn_ansi_display::render(vorn_bitmap* target) {
    const int h = target->height();
    const int width = target->width() - (scrollbar_shown ? scrollbar_width : 0);
    const int flash = flash_steps;

    const frame_colors* colors = &frame_following;
    bool consult = frame_shown != 0;
    if (!frame_shown && flash != frame_color_step) {
        frame_color_step = flash;
        consult = true;
    }
    if (consult) {
        if (flash > 0)
            colors = (flash & 1) ? &frame_flash_on : &frame_flash_off;
        else if (!display_core.is_following())
            colors = &frame_held;
    }
    if (width < 1 || h < 1)
        return;
    draw_rectangle(target, 0, 0, width - 1, h - 1, &colors->outer);
    if (width > 2 && h > 2)
        draw_rectangle(target, 1, 1, width - 2, h - 2, &colors->inner);
}

bool vorn_ansi_display::animation_callback(int elapsed_ms) {
    advance_steps(elapsed_ms);
    if (flash_steps != flash_last_step) {
        flash_last_step = flash_steps;
        request_repaint();
        update_scrollbar();
    }
    return flash_steps > 0;
}

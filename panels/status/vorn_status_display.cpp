/*
 * Puts the two status models into embedded windows. Each window constructor builds its model from
 * the host and the panel font, points the model's repaint and show callbacks back at the window,
 * binds the mouse events and resets the model. A resize hands the back buffer's size to the
 * model's layout before repainting. A mouse event asks the model for a tool tip, which the shared
 * base sets only when the text changes. The status bar also turns the built-in pictures into
 * bitmaps for its model and places a sky bar child where the model's layout puts it.
 */
#include "panels/status/vorn_status_display.h"

#include "config/panel_host.h"
#include "hud/fonts.h"
#include "hud/pictures.h"
#include "hud/vorn_font.h"
#include "panels/sky/vorn_sky_bar.h"
#include "panels/status/status_words.h"
#include "util/wx_display_server.h"

#include <wx/image.h>

namespace {

// Every status panel measures and draws with the panel font, which start-up makes before the
// panels; without it the panels draw no text.
const glyph_table& status_font() {
    // A static empty table keeps the returned reference valid when panel_font is null.
    static const glyph_table no_glyphs;
    return panel_font ? panel_font->glyphs() : no_glyphs;
}

// Every mouse event reaches the panel's handler, which decides the tool tip (and the padlock
// click).
template <class panel> void bind_mouse_events(panel* p, void (panel::*handler)(wxMouseEvent&)) {
    // Each listed event type is bound to the same handler, so the handler must tell the types
    // apart itself.
    for (const auto& type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN,
                             wxEVT_MIDDLE_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_ENTER_WINDOW,
                             wxEVT_LEAVE_WINDOW, wxEVT_LEFT_DCLICK})
        p->Bind(type, handler, p);
}

} // namespace

vorn_status_display_base::vorn_status_display_base(wxWindow* parent, window_host* host,
                                                   wxWindowID id, const wxString& name)
    : vorn_embedded_window(parent, host, id, name) {
    Bind(wxEVT_SET_FOCUS, &vorn_status_display_base::on_set_focus, this);
}

void vorn_status_display_base::set_tool_tip(const char* text) {
    // A null text removes the tip only if one is set, then forgets the old text so that any next
    // text is applied again.
    if (!text) {
        if (has_tip)
            set_window_tool_tip(this, wxString());
        has_tip = false;
        tip_shown.clear();
        return;
    }
    // Motion events arrive constantly, so an unchanged text returns without touching the window's
    // tip.
    if (has_tip && tip_shown == text)
        return;
    tip_shown = text;
    has_tip = true;
    set_window_tool_tip(this, wxString::FromUTF8(text));
}

void vorn_status_display_base::on_set_focus(wxFocusEvent& event) {
    // When return_focus handles the focus, the event is not skipped and goes no further.
    if (!return_focus())
        event.Skip();
}

vorn_status_display::vorn_status_display(wxWindow* parent, panel_host* host, wxWindowID id,
                                         const wxString& name)
    : vorn_status_display_base(parent, host, id, name), bars(*host, status_font()) {
    set_accessible_label("Status");
    // The callbacks capture this; the model is a member of the window, so it never outlives what
    // they point to.
    bars.view.repaint = [this] { request_repaint(); };
    bars.view.show = [this](bool shown) { Show(shown); };
    bind_mouse_events(this, &vorn_status_display::on_mouse);
    bars.reset();
}

void vorn_status_display::on_resize(bool) {
    // Layout must run before the repaint, because render draws with the columns and bar sizes it
    // computes.
    bars.layout(back_buffer().width(), back_buffer().height());
    request_repaint();
}

void vorn_status_display::on_mouse(wxMouseEvent& event) {
    // Skipped first so the event still reaches any other handlers.
    event.Skip();
    set_tool_tip(bars.tool_tip_at(event.GetX(), event.GetY()));
}

vorn_status_bar::vorn_status_bar(wxWindow* parent, panel_host* host, wxWindowID id,
                                 const wxString& name)
    : vorn_status_display_base(parent, host, id, name), bar(*host, status_font()) {
    set_accessible_label("Status bar");
    // Slot 0 holds the padlock and slots 1 to condition_count hold the condition icons i-1, hence
    // the <= bound. A picture that cannot be found leaves its bitmap not Ok, and the model then
    // gets null for it.
    for (int i = 0; i <= status_bar_model::condition_count; i++) {
        const builtin_picture which =
            i == 0 ? picture_padlock : (builtin_picture)condition_icon_picture(i - 1);
        if (const wxImage* image = builtin_image(which))
            pictures[i] = vorn_bitmap_from_image(*image);
    }
    bar.images.padlock = pictures[0].IsOk() ? &pictures[0] : nullptr;
    for (int i = 0; i < status_bar_model::condition_count; i++)
        bar.images.icons[i] = pictures[i + 1].IsOk() ? &pictures[i + 1] : nullptr;

    sky = new vorn_sky_bar(this, host, bar.sky(), id, name);
    bar.view.repaint = [this] { request_repaint(); };
    bar.view.show = [this](bool shown) { Show(shown); };
    // This lets the model show or hide the sky child independently of the bar itself.
    bar.show_sky = [this](bool shown) { sky->Show(shown); };
    bind_mouse_events(this, &vorn_status_bar::on_mouse);
    bar.reset();
}

void vorn_status_bar::on_resize(bool) {
    bar.layout(back_buffer().width(), back_buffer().height());
    // The sky is placed only after layout, which computes its rectangle.
    const status_bar_model::sky_place& p = bar.sky_geometry();
    sky->set_geometry(p.x, p.y, p.width, p.height);
    request_repaint();
}

void vorn_status_bar::on_mouse(wxMouseEvent& event) {
    event.Skip();
    // When answer.keep is set, the current tip is left as it is.
    const status_bar_model::tool_tip_answer answer = bar.mouse(event.GetX(), event.LeftIsDown());
    if (!answer.keep)
        set_tool_tip(answer.text);
}

std::string vorn_status_display::accessible_description() const {
    return status_display_words(bars);
}

std::string vorn_status_bar::accessible_description() const {
    return status_bar_words(bar);
}

// vorn_group_display: the group model's picture on screen, its geometry and visibility, and the
// member tool tips.
#include "panels/group/vorn_group_display.h"

#include "config/panel_host.h"
#include "hud/fonts.h"
#include "hud/themes.h"
#include "hud/vorn_font.h"
#include "panels/group/group_words.h"
#include "util/wx_display_server.h"

namespace {

// Names are measured and drawn in the panel font, which start-up makes before the panels;
// without it the panel draws no names.
const glyph_table& group_font() {
    static const glyph_table no_glyphs;
    return panel_font ? panel_font->glyphs() : no_glyphs;
}

} // namespace

vorn_group_display::vorn_group_display(wxWindow* parent, panel_host* host, wxWindowID id,
                                       const wxString& name)
    : vorn_embedded_window(parent, host, id, name), group(*host, group_font()) {
    set_accessible_label("Group");
    group.view.repaint = [this] { request_repaint(); };
    group.view.show = [this](bool shown) { Show(shown); };
    group.view.geometry = [this] {
        const wxPoint p = GetPosition();
        const wxSize s = GetSize();
        return group_rect{p.x, p.y, s.x, s.y};
    };
    group.view.set_geometry = [this](const group_rect& r) { set_geometry(r.x, r.y, r.w, r.h); };
    for (const auto& type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN,
                             wxEVT_MIDDLE_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_ENTER_WINDOW,
                             wxEVT_LEAVE_WINDOW, wxEVT_LEFT_DCLICK})
        Bind(type, &vorn_group_display::on_mouse, this);
    Bind(wxEVT_SET_FOCUS, &vorn_group_display::on_set_focus, this);
    reset();
    group.update_font_metrics();
}

void vorn_group_display::render(vorn_bitmap* target) {
    const button_theme* theme = current_button_theme();
    group.render(*target, theme ? theme->slot[theme_list_frame] : color_grey);
}

void vorn_group_display::on_mouse(wxMouseEvent& event) {
    event.Skip();
    const std::string tip = group.tool_tip_at(event.GetY());
    if (tip == tip_shown)
        return;
    tip_shown = tip;
    // Names are 8-bit server text.
    set_window_tool_tip(this, wxString::From8BitData(tip.data(), tip.size()));
}

void vorn_group_display::on_set_focus(wxFocusEvent& event) {
    if (!return_focus())
        event.Skip();
}

std::string vorn_group_display::accessible_description() const {
    return group_words(group);
}

/*
 * Connects the automap model to its windows. The display owns the model and creates the renderer
 * on it. It then points the model's repaint, panel-repaint and animation-started callbacks at the
 * two windows. The renderer turns mouse events into the model's pointer kinds and sends any
 * direction word the model returns through send_command. Each animation tick steps the model, and
 * the display leaves the tick list once the map and the frame's flash have both stopped.
 */
#include "panels/automap/vorn_automap.h"

#include "config/panel_host.h"
#include "hud/fonts.h"
#include "hud/themes.h"
#include "hud/vorn_font.h"
#include "panels/automap/automap_words.h"

namespace {

// The model keeps references to its glyph tables, so a missing font yields a static empty table
// that outlives every call, never a temporary.
const glyph_table& glyphs_of(vorn_font* font) {
    static const glyph_table no_glyphs;
    return font ? font->glyphs() : no_glyphs;
}

} // namespace

vorn_automap_renderer::vorn_automap_renderer(wxWindow* parent, window_host* host,
                                             automap_model& map, wxWindowID id,
                                             const wxString& name)
    : vorn_embedded_window(parent, host, id, name), map(map) {
    set_accessible_label("Map");
    for (const auto& type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN,
                             wxEVT_RIGHT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_ENTER_WINDOW,
                             wxEVT_LEAVE_WINDOW, wxEVT_LEFT_DCLICK})
        Bind(type, &vorn_automap_renderer::on_mouse, this);
    Bind(wxEVT_SET_FOCUS, &vorn_automap_renderer::on_set_focus, this);
}

void vorn_automap_renderer::on_mouse(wxMouseEvent& event) {
    // Skip lets default handling still see every mouse event, whatever the map does with it.
    event.Skip();
    automap_model::pointer kind = automap_model::pointer::other;
    if (event.GetEventType() == wxEVT_ENTER_WINDOW)
        kind = automap_model::pointer::enter;
    else if (event.GetEventType() == wxEVT_LEAVE_WINDOW)
        kind = automap_model::pointer::leave;
    else if (event.GetEventType() == wxEVT_LEFT_DOWN)
        kind = automap_model::pointer::left_down;
    // A null word means the point or event hit no compass direction; an unset send_command also
    // drops it.
    if (const char* word = map.mouse(kind, event.GetX(), event.GetY()))
        if (send_command)
            send_command(word);
}

void vorn_automap_renderer::on_set_focus(wxFocusEvent& event) {
    if (!return_focus())
        event.Skip();
}

vorn_automap_display::vorn_automap_display(wxWindow* parent, panel_host* host, wxWindowID id,
                                           const wxString& name)
    : vorn_embedded_window(parent, host, id, name),
      map(*host, glyphs_of(text_font), glyphs_of(panel_font)) {
    // The map member is declared before view, so it is fully built before the renderer takes a
    // reference to it.
    view = new vorn_automap_renderer(this, host, map, id, name + " renderer");
    set_accessible_label("Map");
    // The callbacks are set before relayout and start_animation, so neither runs with an empty
    // std::function.
    map.repaint = [this] { view->request_repaint(); };
    map.repaint_display = [this] { request_repaint(); };
    map.animation_started = [this] { start_animation(this); };
    Bind(wxEVT_SET_FOCUS, &vorn_automap_display::on_set_focus, this);
    relayout();
    start_animation(this);
}

void vorn_automap_display::relayout() {
    const int s = map.renderer_side();
    set_size(map.display_width(), map.display_height());
    // The renderer sits inside a 1-pixel frame, below the title bar; with c = 11, s = 18 × 11 + 3
    // = 201, and the panel is 203 × 224.
    view->set_geometry(1, automap_model::title_height + 1, s, s);
    request_repaint();
    view->request_repaint();
}

void vorn_automap_display::render(vorn_bitmap* target) {
    const button_theme* theme = current_button_theme();
    // Without a theme the frame falls back to grey.
    const vorn_color frame = theme ? theme->slot[theme_map_frame] : color_grey;
    map.render_display(*target, get_flash_steps(), frame);
}

bool vorn_automap_display::animation_callback(int elapsed_ms) {
    map.animation_step();
    repaint_if_step_changed();
    if (flash_steps > 0)
        advance_steps(elapsed_ms);
    // The flash's last step is drawn on the tick after it is counted.
    return map.is_animating() || flash_steps > 0 || flash_steps != flash_last_step;
}

void vorn_automap_display::on_set_focus(wxFocusEvent& event) {
    if (!return_focus())
        event.Skip();
}

vorn_automap_frame::vorn_automap_frame(wxWindow* parent)
    : vorn_frame(parent, wxID_ANY, "Mire Vale Map", wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxFRAME_TOOL_WINDOW |
                     wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN) {
    SetBackgroundColour(*wxBLACK);
    Bind(wxEVT_CLOSE_WINDOW, &vorn_automap_frame::on_close, this);
}

void vorn_automap_frame::on_close(wxCloseEvent& event) {
    // Vetoing when allowed keeps the window alive so it can be shown again.
    if (event.CanVeto())
        event.Veto();
    if (close_request)
        close_request();
    else
        Hide();
}

std::string vorn_automap_renderer::accessible_description() const {
    return room_words(map);
}

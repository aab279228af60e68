// The button groups on screen: image buttons, their mouse rule and fired clicks, and the three
// groups the main window places.
#include "panels/buttons/vorn_buttons.h"

#include "config/panel_host.h"
#include "hud/fonts.h"
#include "hud/vorn_font.h"
#include "util/client_text.h"

#include <wx/app.h>
#include <wx/weakref.h>

namespace {

// What a screen reader says for each button of the pad, in the pad's order.
const char* const direction_words[direction_pad_model::count] = {
    "Northwest", "North", "Northeast", "West", "Out",  "East",
    "Southwest", "South", "Southeast", "Up",   "Down",
};

// Returns the font's glyph table, or a static empty table when there is no font, so the caller
// always gets a reference that outlives the call; a group built from the empty table draws no
// text.
const glyph_table& font_of(vorn_font* font) {
    static const glyph_table no_glyphs;
    return font ? font->glyphs() : no_glyphs;
}

// Reduces a wx mouse event to the few kinds the button state machine tells apart.
button_mouse mouse_kind(const wxMouseEvent& e) {
    const wxEventType t = e.GetEventType();
    if (t == wxEVT_ENTER_WINDOW)
        return button_mouse::enter;
    if (t == wxEVT_LEAVE_WINDOW)
        return button_mouse::leave;
    // The toolkit turns the second press of a double click into a double-click event: it is a
    // press all the same.
    if (t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_DCLICK)
        return button_mouse::left_down;
    if (t == wxEVT_LEFT_UP)
        return button_mouse::left_up;
    // Presses and double clicks of every button other than the left one count as other_down; their
    // releases, motion and the wheel fall through to other.
    if (t == wxEVT_MIDDLE_DOWN || t == wxEVT_RIGHT_DOWN || t == wxEVT_AUX1_DOWN ||
        t == wxEVT_AUX2_DOWN || t == wxEVT_MIDDLE_DCLICK || t == wxEVT_RIGHT_DCLICK ||
        t == wxEVT_AUX1_DCLICK || t == wxEVT_AUX2_DCLICK)
        return button_mouse::other_down;
    return button_mouse::other;
}

} // namespace

// A null window is ignored. Hiding comes first so the window disappears at once, even though it is
// destroyed later.
void destroy_after_event(wxWindow* window) {
    if (!window)
        return;
    window->Hide();
    // With no application object there is no event loop to defer to, so the window is destroyed
    // straight away.
    if (!wxTheApp) {
        window->Destroy();
        return;
    }
    // The weak reference turns null if the window is destroyed elsewhere before the deferred call
    // runs, so Destroy is never called on a window that is already gone.
    wxWeakRef<wxWindow> later(window);
    wxTheApp->CallAfter([later] {
        if (later)
            later->Destroy();
    });
}

// ---------------------------------------------------------------- image button

vorn_image_button::vorn_image_button(wxWindow* parent, window_host* host, image_button_state& state)
    : vorn_embedded_window(parent, host, wxID_ANY, "image button"), state(state) {
    // Every mouse event kind, releases and motion included, goes to the one handler, which passes
    // it to the shared state to decide on hover, press and fire.
    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN,
                             wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                             wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK,
                             wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK, wxEVT_MOTION,
                             wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
        Bind(type, &vorn_image_button::on_mouse, this);
}

// The face is drawn at the origin, then a frame while flash steps remain: white on odd counts and
// black on even ones (3 steps gives white, 2 gives black), so the frame blinks as the count runs
// down.
void vorn_image_button::render(vorn_bitmap* target) {
    target->DrawBitmap(current_face(), 0, 0);
    const int steps = get_flash_steps();
    if (steps > 0)
        target->DrawFrame((steps & 1) ? &color_white : &color_black, target->width(),
                          target->height());
}

// Hover is cleared on every show or hide, so a button hidden under the pointer does not come back
// with the hover look.
bool vorn_image_button::Show(bool show) {
    state.hover = false;
    return wxWindow::Show(show);
}

// A disabled button reports failure and does nothing. Otherwise it fires exactly as a mouse click
// would, and nothing of this object is touched afterwards.
bool vorn_image_button::accessible_click() {
    if (!state.enabled())
        return false;
    fire(); // may end with this button gone
    return true;
}

void vorn_image_button::on_mouse(wxMouseEvent& event) {
    // Skipped first so the event still reaches any other handler, whatever the state decides.
    event.Skip();
    const image_button_state::outcome o = state.mouse(mouse_kind(event));
    // Firing takes precedence over a repaint, and the handler returns at once because the button
    // may no longer exist.
    if (o.fire) {
        fire(); // may end with this button gone
        return;
    }
    if (o.repaint)
        request_repaint();
}

void vorn_image_button::fire() {
    // Copied first: the handler may destroy this button.
    const std::function<void()> tick = click_sound;
    // Watches this button through the click handler, so the repaint below runs only if the button
    // survived.
    wxWeakRef<wxWindow> alive(this);
    // The click is processed synchronously by the handler bound to this button.
    wxCommandEvent click(wxEVT_BUTTON, 0);
    click.SetEventObject(this);
    ProcessEvent(click);
    // The tick plays after the handler, from the copy, so it still sounds when the button was
    // destroyed.
    if (tick)
        tick();
    if (alive)
        request_repaint();
}

// ---------------------------------------------------------------- command and function keys

vorn_command_button::vorn_command_button(wxWindow* parent, window_host* host,
                                         command_button_model& model, std::function<void()> click)
    : vorn_image_button(parent, host, model.state), m(model) {
    // The model keeps a callback that captures this button, so any change in the model's state
    // repaints it.
    m.changed = [this] { request_repaint(); };
    // The click function is captured by value; an empty one makes a fired click do nothing here.
    Bind(wxEVT_BUTTON, [click](wxCommandEvent&) {
        if (click)
            click();
    });
}

// The name is chosen in order: an explicitly set label, then "Unused button" when the model's
// label is empty, otherwise the model's label converted from Latin-1.
std::string vorn_command_button::accessible_name() const {
    if (!accessible_label.empty())
        return accessible_label;
    // A button the server left without a label still has a name to find it by.
    return m.get_label().empty() ? "Unused button" : latin1_to_utf8(m.get_label());
}

// The face is requested at the back buffer's size and scale, so a resized button gets a face that
// fits it.
const vorn_bitmap& vorn_command_button::current_face() {
    return m.face(back_buffer().width(), back_buffer().height(), back_buffer().scale());
}

vorn_fkey_button::vorn_fkey_button(wxWindow* parent, window_host* host, fkey_button_model& model,
                                   std::function<void()> click)
    : vorn_image_button(parent, host, model.state), m(model) {
    m.changed = [this] { request_repaint(); };
    Bind(wxEVT_BUTTON, [click](wxCommandEvent&) {
        if (click)
            click();
    });
}

std::string vorn_fkey_button::accessible_name() const {
    // For example, key 3 with the caption "Look" gives "F3: Look"; with an empty caption, just
    // "F3".
    std::string name = "F" + std::to_string(m.number());
    if (!m.get_caption().empty())
        name += ": " + latin1_to_utf8(m.get_caption());
    return name;
}

const vorn_bitmap& vorn_fkey_button::current_face() {
    return m.face(back_buffer().width(), back_buffer().height(), back_buffer().scale());
}

namespace {

// Every button's click ends with the focus back at the input line.
template <class button> void finish_click(button* b) {
    b->return_focus();
}

// The click sound is looked up when each click happens, not when the button is built, so a sound
// set on the model later still plays. The model is captured by reference and must outlive the
// buttons.
std::function<void()> tick_of(button_groups_model& model) {
    return [&model] {
        if (model.actions.click_sound)
            model.actions.click_sound();
    };
}

} // namespace

// ---------------------------------------------------------------- direction pad

vorn_direction_buttons::vorn_direction_buttons(wxWindow* parent, window_host* host,
                                               button_groups_model& model)
    : vorn_transparent_window(parent), model(model) {
    for (int i = 0; i < direction_pad_model::count; i++) {
        // The click lambda needs its own button, which does not exist yet while the lambda is
        // being built, so it captures the array slot and reads the pointer at click time.
        vorn_command_button** slot = &buttons[(size_t)i];
        buttons[(size_t)i] =
            new vorn_command_button(parent, host, model.pad.buttons[(size_t)i], [&model, i, slot] {
                vorn_command_button* b = *slot;
                // The model acts on the click first; focus goes back to the input line afterwards.
                model.direction_click(i);
                finish_click(b);
            });
        buttons[(size_t)i]->click_sound = tick_of(model);
        buttons[(size_t)i]->set_accessible_label(direction_words[i]);
        // Buttons start hidden until the group is shown.
        buttons[(size_t)i]->Hide();
    }
    // Runs only once all the buttons of the pad exist.
    model.pad.setup_directions();
}

void vorn_direction_buttons::show(bool on) {
    // Laid out before being shown, so the buttons appear at the group's current place.
    if (on)
        layout();
    for (vorn_command_button* b : buttons)
        b->Show(on);
}

void vorn_direction_buttons::layout() {
    // The model computes one rectangle per button from the group's origin, in the pad's order.
    const auto rects = model.pad.layout(x, y);
    for (int i = 0; i < direction_pad_model::count; i++)
        buttons[(size_t)i]->set_geometry(rects[(size_t)i].x, rects[(size_t)i].y, rects[(size_t)i].w,
                                         rects[(size_t)i].h);
}

void vorn_direction_buttons::render_faces() {
    // Each face is rebuilt in the model, then the button is repainted to show it.
    for (vorn_command_button* b : buttons) {
        b->model().render_faces();
        b->request_repaint();
    }
}

// ---------------------------------------------------------------- hint column

vorn_hint_buttons::vorn_hint_buttons(wxWindow* parent, window_host* host,
                                     button_groups_model& model)
    : vorn_transparent_window(parent), model(model) {
    for (int i = 0; i < hint_column_model::count; i++) {
        vorn_command_button** slot = &buttons[(size_t)i];
        buttons[(size_t)i] = new vorn_command_button(parent, host, model.hints.buttons[(size_t)i],
                                                     [&model, i, slot] {
                                                         vorn_command_button* b = *slot;
                                                         model.hint_click(i);
                                                         finish_click(b);
                                                     });
        buttons[(size_t)i]->click_sound = tick_of(model);
        buttons[(size_t)i]->Hide();
    }
    // The model can ask for a relayout through this callback, which captures the group and is
    // ignored while the group is hidden.
    model.hints_relayout = [this] {
        if (shown)
            layout();
    };
}

void vorn_hint_buttons::show(bool on) {
    // Showing goes entirely through layout, which shows only the buttons the placement marks as
    // shown; hiding hides them all.
    if (on) {
        layout();
        return;
    }
    for (vorn_command_button* b : buttons)
        b->Show(false);
}

void vorn_hint_buttons::layout() {
    if (!shown)
        return;
    const hint_column_model::placement p = model.hints.layout(x, y);
    for (int i = 0; i < hint_column_model::count; i++) {
        vorn_command_button* b = buttons[(size_t)i];
        // Geometry is set and a repaint requested only for placed buttons; every other button is
        // hidden.
        if (p.shown[i]) {
            b->set_geometry(p.rect[i].x, p.rect[i].y, p.rect[i].w, p.rect[i].h);
            b->request_repaint();
        }
        b->Show(p.shown[i]);
    }
}

void vorn_hint_buttons::render_faces() {
    for (vorn_command_button* b : buttons) {
        b->model().render_faces();
        b->request_repaint();
    }
}

// Every button of the column starts flashing, hidden ones included.
void vorn_hint_buttons::flash_all() {
    for (vorn_command_button* b : buttons)
        b->start_flash();
}

// ---------------------------------------------------------------- function-key row

vorn_fkey_manager::vorn_fkey_manager(wxWindow* parent, window_host* host,
                                     button_groups_model& model)
    : vorn_transparent_window(parent), model(model) {
    for (int i = 0; i < fkey_row_model::count; i++) {
        vorn_fkey_button** slot = &buttons[(size_t)i];
        buttons[(size_t)i] =
            new vorn_fkey_button(parent, host, model.keys.keys[(size_t)i], [&model, i, slot] {
                vorn_fkey_button* b = *slot;
                model.fkey_click(i);
                finish_click(b);
            });
        buttons[(size_t)i]->click_sound = tick_of(model);
        buttons[(size_t)i]->Hide();
    }
}

void vorn_fkey_manager::show(bool on) {
    for (vorn_fkey_button* b : buttons)
        b->Show(on);
}

void vorn_fkey_manager::layout() {
    // Unlike the other groups, the row's layout also takes the group's height.
    const auto rects = model.keys.layout(x, y, height);
    for (int i = 0; i < fkey_row_model::count; i++)
        buttons[(size_t)i]->set_geometry(rects[(size_t)i].x, rects[(size_t)i].y, rects[(size_t)i].w,
                                         rects[(size_t)i].h);
}

void vorn_fkey_manager::render_faces() {
    for (vorn_fkey_button* b : buttons) {
        b->model().render_faces();
        b->request_repaint();
    }
}

// ---------------------------------------------------------------- the three together

vorn_button_groups::vorn_button_groups(wxWindow* parent, panel_host* host)
    : groups(*host, font_of(panel_font), font_of(small_font)),
      pad(new vorn_direction_buttons(parent, host, groups)),
      hint_column(new vorn_hint_buttons(parent, host, groups)),
      key_row(new vorn_fkey_manager(parent, host, groups)) {}

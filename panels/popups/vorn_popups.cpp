// The pop-up windows, their bar buttons and the manager over popup_lists.
#include "panels/popups/vorn_popups.h"

#include "config/panel_host.h"
#include "hud/fonts.h"
#include "hud/vorn_font.h"
#include "text/vorn_ansi_display.h"
#include "util/client_text.h"
#include "util/debug_log.h"
#include "util/wx_display_server.h"

#include <algorithm>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/gdicmn.h>
#include <wx/weakref.h>

namespace {

// Names, titles and commands from the server are 8-bit text, not UTF-8: every byte stays a
// character.
wxString server_text(const std::string& text) {
    // From8BitData maps each byte to one character, so no byte sequence is rejected or merged.
    return wxString::From8BitData(text.data(), text.size());
}

// A null panel_font gives an empty glyph table, so the buttons are made without labels being
// measured.
const glyph_table& panel_glyphs() {
    static const glyph_table no_glyphs;
    return panel_font ? panel_font->glyphs() : no_glyphs;
}

constexpr long popup_window_style = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX |
                                    wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW |
                                    wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN;

// Cell sizes used while the pane has no font to measure.
constexpr int fallback_cell_width = 8, fallback_cell_height = 16;

} // namespace

// ---------------------------------------------------------------- window

vorn_popup_window::vorn_popup_window(wxWindow* parent, panel_host* host, const wxString& title,
                                     const popup_actions& actions)
    : vorn_frame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, popup_window_style),
      pane(new vorn_ansi_display(this, host, wxID_ANY, title)), actions(actions) {
    SetName(wxString("popup window ") + title);
    pane->SetName(wxString("popup window ") + title + " display");
    pane->set_pane_label(title.utf8_string());
    pane->core().set_scrollback_ceiling(ansi_display_core::side_pane_scrollback_ceiling);
    pane->set_display_font(text_font);
    Bind(wxEVT_SIZE, &vorn_popup_window::on_size, this);
    Bind(wxEVT_CLOSE_WINDOW, &vorn_popup_window::on_close, this);
    Bind(wxEVT_ICONIZE, &vorn_popup_window::on_iconize, this);
    Bind(wxEVT_SHOW, &vorn_popup_window::on_show, this);
}

// The button is told its window is gone, so its target does not point at a deleted window.
vorn_popup_window::~vorn_popup_window() {
    if (button)
        button->unlink_window(this);
}

void vorn_popup_window::set_text_size(int columns, int rows) {
    const vorn_text_model& m = pane->text_control().model();
    // The width of 'M' stands for the cell width. A font not yet measured gives 0, and the 8 x 16
    // fallback is used instead.
    int cw = m.char_width()['M'];
    int ch = m.line_height();
    if (cw < 1)
        cw = fallback_cell_width;
    if (ch < 1)
        ch = fallback_cell_height;
    // The display size is passed so the client size never exceeds the screen.
    const wxSize screen = wxGetDisplaySize();
    const popup_size s = popup_text_client_size(columns, rows, cw, ch, screen.x, screen.y);
    SetClientSize(s.width, s.height);
}

void vorn_popup_window::send_command() {
    // The command goes out with command_origin::server, like the open and close lines.
    if (actions.run_command)
        actions.run_command(command.c_str(), false, command_origin::server);
}

bool vorn_popup_window::Show(bool show) {
    // wanted_shown keeps the latest request so on_show can tell a mapping nobody still wants. An
    // iconized window is restored first so that showing it makes it visible.
    wanted_shown = show;
    if (show && IsIconized())
        Iconize(false);
    return vorn_frame::Show(show);
}

// A window closed again before the window system mapped it may still be shown when the mapping
// arrives: it is hidden again once that event is over.
void vorn_popup_window::on_show(wxShowEvent& event) {
    event.Skip();
    // Only a window that became shown while a hide is wanted needs handling.
    if (!event.IsShown() || wanted_shown)
        return;
    // The window may be destroyed before the deferred call runs. The weak reference is then null
    // and nothing is done.
    wxWeakRef<vorn_popup_window> self(this);
    CallAfter([self] {
        if (self && !self->wanted_shown)
            self->Hide();
    });
}

void vorn_popup_window::on_size(wxSizeEvent& event) {
    event.Skip();
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    // The pane fills the client area, but is never narrower than 1 or lower than
    // popup_min_pane_height, even when the client area is smaller.
    pane->set_geometry(0, 0, std::max(1, w), std::max(popup_min_pane_height, h));
}

// The window manager's close button closes the pop-up; the window itself stays for the next
// opening.
void vorn_popup_window::on_close(wxCloseEvent& event) {
    // With a button, the close goes through close_popup (close line, menu unchecked, window
    // hidden). The event is not skipped, so the frame is not destroyed.
    if (button) {
        button->close_popup();
        return;
    }
    vorn_log_if(log_warnings, "Error in vorn_popup_window::close_handler(), no controller?\n");
    // Without a button, a close that cannot be vetoed goes on to the default handling; any other
    // is vetoed and the window only hidden.
    if (!event.CanVeto()) {
        event.Skip();
        return;
    }
    event.Veto();
    Hide();
}

void vorn_popup_window::on_iconize(wxIconizeEvent& event) {
    // Restoring a pop-up also restores the main window when that one is minimized.
    if (!event.IsIconized())
        if (wxTopLevelWindow* main = wxDynamicCast(GetParent(), wxTopLevelWindow))
            if (main->IsIconized())
                main->Iconize(false);
    event.Skip();
}

// ---------------------------------------------------------------- button

vorn_popup_button::vorn_popup_button(wxWindow* parent, window_host* host,
                                     vorn_popup_manager& manager, const std::string& name,
                                     int menu_id)
    : popup_button_face(panel_glyphs()), vorn_image_button(parent, host, face.state),
      manager(manager), menu_id(menu_id) {
    SetName("popup button");
    // The button toggles, and any change of its face repaints it.
    face.state.toggle = true;
    face.set_enabled(true);
    face.set_label(name.c_str());
    face.changed = [this] { request_repaint(); };
    click_sound = manager.actions().click_sound;
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { toggle_state(); });
}

vorn_popup_button::~vorn_popup_button() {
    // The callback is cleared first so the face cannot repaint a button that is being destroyed.
    face.changed = nullptr;
    // target is cleared and the window unlinked before Destroy, so the window's destructor does
    // not call back into this button.
    if (vorn_popup_window* w = target) {
        target = nullptr;
        w->link(nullptr);
        w->Destroy();
    }
}

const vorn_bitmap& vorn_popup_button::current_face() {
    // The face is made at the back buffer's size and scale.
    return face.face(back_buffer().width(), back_buffer().height(), back_buffer().scale());
}

void vorn_popup_button::set_image_state(int state) {
    // Repaints only when the state actually changes.
    if (face.state.image_state != state) {
        face.state.image_state = state;
        request_repaint();
    }
}

std::string vorn_popup_button::accessible_name() const {
    return name().empty() ? "Pop-up window" : latin1_to_utf8(name());
}

void vorn_popup_button::toggle_state() {
    if (!target) {
        vorn_log_if(log_warnings, "Error in vorn_popup_button::toggle_state(), no target?\n");
        return;
    }
    popup_menu_ops* menu = manager.menu();
    const popup_actions& actions = manager.actions();
    // Whether the window is shown decides between closing and opening.
    if (target->IsShown()) {
        if (menu)
            menu->set_popup_check(menu_id, false);
        set_image_state(image_button_state::released);
        close_popup();
    } else {
        if (menu)
            menu->set_popup_check(menu_id, true);
        set_image_state(image_button_state::pressed);
        // Both lines carry the server's text: they go to it as they are and never run the
        // client's own commands.
        const std::string open_line = "kxlwindow open " + name();
        if (actions.run_command)
            actions.run_command(open_line.c_str(), false, command_origin::server);
        // Sending may have ended the connection, and the pop-ups with it.
        if (!target)
            return;
        target->send_command();
        // The window's own command can end the connection too, so target is checked again before
        // showing.
        if (!target)
            return;
        target->Show();
        // Where windows cannot be placed, the compositor decides and there is nothing to fix.
        if (manager.places_windows()) {
            // The place is read after Show, so it is the one the window system gave the window.
            int px = 0, py = 0, w = 0, h = 0;
            target->GetPosition(&px, &py);
            target->GetSize(&w, &h);
            vorn_log_if(log_warnings, "vorn_popup_button::toggle_state(), position %d, %d.\n", px,
                        py);
            const int dw = manager.display_width(), dh = manager.display_height();
            const popup_position p = popup_open_position(px, py, w, h, dw, dh);
            if (p.x_reset)
                vorn_log_if(
                    log_warnings,
                    "Warning in vorn_popup_button::toggle_state(), X value %d too near display "
                    "edge %d, resetting.\n",
                    px, dw);
            if (p.y_reset)
                vorn_log_if(
                    log_warnings,
                    "Warning in vorn_popup_button::toggle_state(), Y value %d too near display "
                    "edge %d, resetting.\n",
                    py, dh);
            // Move is called even when neither coordinate was reset, leaving the window where it
            // is.
            target->Move(p.x, p.y);
        }
    }
    // Focus goes back after either branch, but not on the early returns above.
    return_focus();
}

void vorn_popup_button::close_popup() {
    // The close line is sent even when there is no window.
    const std::string close_line = "kxlwindow close " + name();
    const popup_actions& actions = manager.actions();
    if (actions.run_command)
        actions.run_command(close_line.c_str(), false, command_origin::server);
    if (popup_menu_ops* menu = manager.menu())
        menu->set_popup_check(menu_id, false);
    set_image_state(image_button_state::released);
    if (target)
        target->Hide();
}

void vorn_popup_button::unlink_window(vorn_popup_window* w) {
    // Only the window this button holds clears it; any other pointer is only logged.
    if (w && w == target) {
        target = nullptr;
        return;
    }
    vorn_log_if(log_warnings, "Error in vorn_popup_button::unlink_window(), bad target?\n");
}

void vorn_popup_button::destroy_popup() {
    if (vorn_popup_window* w = target) {
        target = nullptr;
        w->link(nullptr);
        // display_gone is called before the window is hidden and destroyed, while its display
        // still exists.
        if (manager.actions().display_gone)
            manager.actions().display_gone(&w->display());
        w->Hide();
        // A top-level window is deleted once the events in hand are over.
        w->Destroy();
    }
    // The button itself is deleted after the current event, like its window.
    destroy_after_event(this);
}

// ---------------------------------------------------------------- manager

vorn_popup_manager::vorn_popup_manager(wxWindow* parent, panel_host* host, popup_menu_ops* menu,
                                       popup_actions actions)
    : vorn_transparent_window(parent), host(host), menu_ops(menu), acts(std::move(actions)) {
    // The display size is read once here and used for every saved size and opening place.
    const wxSize screen = wxGetDisplaySize();
    display_w = screen.x;
    display_h = screen.y;
    // Whether windows can be placed is decided once here and gates every Move and every saved
    // position.
    placing = display_places_windows();
}

vorn_popup_manager::~vorn_popup_manager() {
    // Each button destroys its own window along with itself.
    for (auto& kv : buttons)
        kv.second->destroy_popup();
    buttons.clear();
}

vorn_popup_button* vorn_popup_manager::button_of(const popup_lists::entry* e) const {
    if (!e)
        return nullptr;
    auto it = buttons.find(e->key);
    return it == buttons.end() ? nullptr : it->second;
}

void vorn_popup_manager::window_create(const char* data) {
    popup_definition d;
    const popup_parse_status status = parse_popup_definition(data, &d);
    if (status != popup_parse_status::ok) {
        vorn_log_if(log_warnings, "%s", popup_parse_message(status));
        return;
    }
    // A name already in use is ignored without a log line.
    if (popups.find(d.name))
        return;
    // The cap is checked before any window is made, so add below cannot fail as full.
    if (popups.size() >= popup_max_windows) {
        vorn_log_if(log_warnings,
                    "Warning in vorn_popup_manager::create_window(), too many popup windows, "
                    "'%s' ignored.\n",
                    d.name.c_str());
        return;
    }

    vorn_popup_window* w = new vorn_popup_window(parent, host, server_text(d.title), acts);
    popup_geometry g;
    if (acts.lookup_geometry)
        g = acts.lookup_geometry(d.name.c_str());
    // The requested columns and rows go into the record, where reset_positions finds them again.
    g.requested_w = d.columns;
    g.requested_h = d.rows;
    popup_size saved;
    // A saved size wins over columns x rows.
    if (popup_saved_size(g, display_w, display_h, &saved))
        w->SetSize(saved.width, saved.height);
    else
        w->set_text_size(d.columns, d.rows);
    w->set_command(d.command);

    // The pane of a pop-up: the server refills it, so the view never holds and the first line
    // stays at the top.
    vorn_ansi_display& pane = w->display();
    pane.never_hold = 1;
    pane.frame_shown = 0;
    pane.text_control().model().top_anchored = 1;
    pane.on_resize(true);
    // Saved coordinates are clamped to plus or minus popup_max_coordinate before the move.
    if (placing)
        w->Move(popup_coordinate(g.x), popup_coordinate(g.y));
    if (acts.store_geometry)
        acts.store_geometry(g);
    if (d.no_scroll)
        pane.show_scrollbar(false);
    if (d.no_wrap)
        pane.set_wrap_and_rerender(false);

    // Keys come from a counter and are never reused by this manager, so a new button never takes
    // an old key's map slot.
    const int key = next_key++;
    popups.add(d.name, d.menu_only, key);
    // The name was checked as new and the cap as not reached, so add has added the entry and e is
    // not null.
    const popup_lists::entry* e = popups.find(d.name);
    vorn_popup_button* b = new vorn_popup_button(parent, host, *this, d.name, e->menu_id);
    b->set_window(w);
    w->link(b);
    buttons[key] = b;
    if (menu_ops)
        menu_ops->add_popup_menu_item(e->menu_id, popup_menu_label(d.name));
    // A menu-only pop-up has a hidden button and no bar slot; a bar button follows the bar's shown
    // state and the bar is laid out again.
    if (d.menu_only) {
        b->Hide();
    } else {
        b->Show(shown != 0);
        layout();
    }
}

vorn_popup_button* vorn_popup_manager::find_button(const std::string& name) {
    return button_of(popups.find(name));
}

vorn_ansi_display* vorn_popup_manager::find_display(const char* name) {
    // A null name is looked up as the empty name, which a definition never has, so it finds
    // nothing.
    vorn_popup_button* b = button_of(popups.find(name ? name : ""));
    return b && b->window() ? &b->window()->display() : nullptr;
}

void vorn_popup_manager::toggle_popup(int k) {
    // k counts the bar list from its head, then the menu-only list, starting at 1.
    if (vorn_popup_button* b = button_of(popups.nth(k)))
        b->toggle_state();
}

void vorn_popup_manager::toggle_menu_item(int id) {
    if (vorn_popup_button* b = button_of(popups.find_menu_id(id)))
        b->toggle_state();
}

void vorn_popup_manager::store_all() {
    // Each record is first looked up, then stored, so both actions are needed.
    if (!acts.lookup_geometry || !acts.store_geometry)
        return;
    for (const popup_lists::entry* e : popups.all()) {
        vorn_popup_button* b = button_of(e);
        if (!b || !b->window())
            continue;
        popup_geometry g = acts.lookup_geometry(e->name.c_str());
        // A position the display server made up would overwrite the one saved where it was real.
        if (placing)
            b->window()->GetPosition(&g.x, &g.y);
        // The size is saved whether or not positions are.
        b->window()->GetSize(&g.width, &g.height);
        acts.store_geometry(g);
    }
}

void vorn_popup_manager::destroy_all() {
    store_all();
    // The lists go first: nothing done while the windows go may find them again.
    std::map<int, vorn_popup_button*> gone;
    // The swap leaves buttons empty, so lookups made while the windows go find nothing.
    gone.swap(buttons);
    popups.clear();
    for (auto& kv : gone)
        kv.second->destroy_popup();
    if (menu_ops)
        menu_ops->reset_popup_menu();
}

void vorn_popup_manager::reset_positions() {
    for (const popup_lists::entry* e : popups.all()) {
        vorn_popup_button* b = button_of(e);
        if (!b || !b->window())
            break;
        popup_geometry g;
        if (acts.lookup_geometry)
            g = acts.lookup_geometry(e->name.c_str());
        // The window is moved to the default only where windows can be placed.
        if (placing)
            b->window()->Move(popup_default_position, popup_default_position);
        // The size goes back to the columns and rows requested at creation.
        b->window()->set_text_size(g.requested_w, g.requested_h);
        // The record keeps only the requested size, so the saved size no longer wins the next time
        // the window is made.
        g.x = g.y = g.width = g.height = 0;
        if (acts.store_geometry)
            acts.store_geometry(g);
    }
}

void vorn_popup_manager::change_font(vorn_font* font) {
    for (auto& kv : buttons) {
        if (vorn_popup_window* w = kv.second->window())
            w->display().set_display_font(font);
        else
            vorn_log_if(log_warnings, "Error in vorn_popup_button::change_font(), no target?\n");
    }
}

void vorn_popup_manager::apply_fonts() {
    // The pop-up panes take the text font, as they do when made, and the button faces are drawn
    // again.
    change_font(text_font);
    render_faces();
}

void vorn_popup_manager::flash_all() {
    // Only bar buttons flash; menu-only buttons are hidden.
    for (const popup_lists::entry& e : popups.bar())
        if (vorn_popup_button* b = button_of(&e))
            b->start_flash();
}

void vorn_popup_manager::flush_received_text() {
    for (auto& kv : buttons)
        if (vorn_popup_window* w = kv.second->window())
            w->display().flush_received_text();
}

void vorn_popup_manager::show(bool on) {
    // Laying out comes before showing, so the buttons appear in their slots.
    if (on)
        layout();
    for (const popup_lists::entry& e : popups.bar())
        if (vorn_popup_button* b = button_of(&e))
            b->Show(on);
}

void vorn_popup_manager::layout() {
    // i counts only bar entries that have a button, so the slots stay next to each other with no
    // gaps.
    int i = 0;
    for (const popup_lists::entry& e : popups.bar()) {
        vorn_popup_button* b = button_of(&e);
        if (!b)
            continue;
        const popup_rect r = popup_bar_slot(x, y, height, i++);
        b->set_geometry(r.x, r.y, r.w, r.h);
    }
}

void vorn_popup_manager::render_faces() {
    for (auto& kv : buttons) {
        // Each face is drawn again, then its button is repainted to show it.
        kv.second->model().render_faces();
        kv.second->request_repaint();
    }
}

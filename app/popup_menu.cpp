// popup_menu: the "P&opups" menu's items, found by id, and its commands.
#include "app/popup_menu.h"

#include "panels/popups/vorn_popups.h"
#include "util/debug_log.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>

// The caller owns the new menu; reset_popup_menu hands it to the menu bar.
wxMenu* popup_menu::placeholder_menu() {
    wxMenu* m = new wxMenu;
    m->Append(popup_menu_not_connected_id, "Not Connected", "");
    m->Enable(popup_menu_not_connected_id, false);
    return m;
}

wxMenu* popup_menu::find_menu() const {
    wxMenuBar* bar = frame.GetMenuBar();
    if (!bar)
        return nullptr;
    const int index = bar->FindMenu(title);
    return index == wxNOT_FOUND ? nullptr : bar->GetMenu((size_t)index);
}

// The placeholder goes, and the separator with the reset item is appended once, before the id is
// checked. Even a rejected pop-up leaves the reset command. Accepted items are inserted at the
// top, the newest first, above the separator.
void popup_menu::add_popup_menu_item(int id, const std::string& label) {
    wxMenu* m = find_menu();
    if (!m)
        return;
    if (m->FindItem(popup_menu_not_connected_id))
        m->Destroy(popup_menu_not_connected_id);
    if (!m->FindItem(popup_menu_reset_id)) {
        m->AppendSeparator();
        m->Append(popup_menu_reset_id, "&Reset Window Positions", "");
    }
    if (id < popup_menu_first_id || id >= popup_menu_first_id + popup_menu_slots || label.empty()) {
        vorn_log_if(log_warnings, "vorn_mw::add_popup_menu_item : too many popup windows!\n");
        return;
    }
    m->Insert(0, id, wxString::From8BitData(label.data(), label.size()), "", wxITEM_CHECK);
}

// Non-positive ids are ignored, and only checkable items change, so the plain reset item never
// gets a check mark.
void popup_menu::set_popup_check(int id, bool on) {
    wxMenu* m = find_menu();
    if (!m || id <= 0)
        return;
    if (wxMenuItem* item = m->FindItem(id))
        if (item->IsCheckable())
            item->Check(on);
}

// The replacement keeps the same title, so find_menu still finds it and the next added item
// removes its placeholder again.
void popup_menu::reset_popup_menu() {
    wxMenuBar* bar = frame.GetMenuBar();
    if (!bar)
        return;
    const int index = bar->FindMenu(title);
    if (index == wxNOT_FOUND)
        return;
    wxMenu* old = bar->Replace((size_t)index, placeholder_menu(), title);
    // The reset may come from one of the old menu's own items (a disconnect on the way): the
    // menu is deleted once that event is over.
    if (old && wxTheApp)
        wxTheApp->CallAfter([old] { delete old; });
    else
        delete old;
}

// The toggle range includes both ends: popup_menu_slots ids starting at popup_menu_first_id. The
// handlers hold popups by reference, so it must outlive the frame's bindings.
void popup_menu::bind(vorn_popup_manager& popups) {
    frame.Bind(
        wxEVT_MENU, [&popups](wxCommandEvent& e) { popups.toggle_menu_item(e.GetId()); },
        popup_menu_first_id, popup_menu_first_id + popup_menu_slots - 1);
    frame.Bind(
        wxEVT_MENU, [&popups](wxCommandEvent&) { popups.reset_positions(); }, popup_menu_reset_id);
}

vorn_ansi_display* popup_display_finder::display_of(const char* name) {
    return popups.find_display(name);
}

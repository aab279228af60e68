// menu_marks: check marks from the settings, found by id in the frame's menu bar.
#include "app/menu_marks.h"

#include "app/menu_model.h"
#include "config/dconfig.h"
#include "config/menu_ids.h"

#include <wx/frame.h>
#include <wx/menu.h>

namespace mi = menu_id;

void menu_marks::set_check(int id, bool checked) {
    wxMenuBar* bar = frame.GetMenuBar();
    // Before the bar is attached there is nothing to mark, and the map-size items are left as they
    // are too.
    if (!bar)
        return;
    // An id the bar does not hold gives null and leaves the mark alone, but the automap check
    // below still runs, so the map-size items follow the automap call either way.
    wxMenuItem* item = bar->FindItem(id);
    // A radio item is unchecked only by checking another of its group.
    if (item && item->IsCheckable() && (checked || item->GetKind() == wxITEM_CHECK))
        item->Check(checked);
    if (id == mi::automap)
        enable_map_size_items(checked);
}

// Walks every id from big_map through decrease_map and switches only those the bar holds, so ids
// in that range with no item are skipped.
void menu_marks::enable_map_size_items(bool enabled) {
    if (wxMenuBar* bar = frame.GetMenuBar())
        for (int id = mi::big_map; id <= mi::decrease_map; id++)
            if (bar->FindItem(id))
                bar->Enable(id, enabled);
}

namespace {

// Calls f on each item that is not a submenu, descending into submenus depth-first; separators
// reach f too.
template <typename F> void for_each_item(const std::vector<menu_item_spec>& items, const F& f) {
    for (const menu_item_spec& m : items) {
        if (m.kind == menu_kind::submenu)
            for_each_item(m.items, f);
        else
            f(m);
    }
}

} // namespace

void menu_marks::sync_checks() {
    const DConfig& cfg = DConfig::get();
    for (const menu_spec& menu : main_menu_tree())
        for_each_item(menu.items, [&](const menu_item_spec& m) {
            // Items without a setting, such as the sounds check, are skipped here; a radio item
            // whose value does not match is left alone for the matching one to uncheck.
            if (!m.has_setting)
                return;
            if (m.kind == menu_kind::check)
                set_check(m.id, cfg.get(m.which) != 0);
            else if (m.kind == menu_kind::radio && cfg.get(m.which) == m.value)
                set_check(m.id, true);
        });
    // Enable Sounds has no setting in its spec, so its mark comes from the system audio value
    // instead.
    set_check(mi::enable_sounds, cfg.GetSystemAudio() != 0);
    enable_map_size_items(cfg.get(setting::automap_display) != 0);
}

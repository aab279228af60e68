// vorn_main_window: relayout on the scroll-bar setting and placement of the overlays inside the
// main text control.
#include "text/vorn_main_window.h"

#include <algorithm>
#include <utility>

namespace {

// Panels go through set_geometry so their back buffer follows the size; other windows are simply
// moved.
void place(wxWindow* window, int x, int y, int width, int height) {
    if (vorn_embedded_window* panel = dynamic_cast<vorn_embedded_window*>(window))
        panel->set_geometry(x, y, width, height);
    else
        window->SetSize(x, y, width, height);
}

} // namespace

vorn_main_window::vorn_main_window(wxWindow* parent, panel_host* host, wxWindowID id,
                                   const wxString& name, const wxPoint& pos, const wxSize& size)
    : vorn_ansi_display(parent, host, id, name, pos, size) {
    set_pane_label("Game text");
}

void vorn_main_window::set_automap_overlay(wxWindow* map, int margin) {
    automap = map;
    automap_margin = margin;
}

void vorn_main_window::set_group_overlay(wxWindow* display,
                                         std::function<int(int width)> height_for_width,
                                         std::function<bool()> has_content) {
    group = display;
    group_height_for_width = std::move(height_for_width);
    group_has_content = std::move(has_content);
}

void vorn_main_window::on_resize(bool size_changed) {
    // Without a host the scroll bar counts as wanted; with one, any nonzero setting value does.
    const int wanted = (!host || host->setting_value(setting::mw_scrollbar_enable)) ? 1 : 0;
    // The layout is redone only on a real size change or when the setting no longer matches what
    // shows, but the overlays are placed on every call.
    if (size_changed || scrollbar_shown != wanted) {
        scrollbar_shown = wanted;
        layout_children();
    }
    place_overlays();
}

void vorn_main_window::place_overlays() {
    vorn_textctrl& pane = text_control();
    const int text_width = pane.GetSize().x;
    int x, y, width;
    if (automap) {
        const wxSize size = automap->GetSize();
        const int m = automap_margin;
        // The automap is right-aligned two margins in from the right edge. With a text width of
        // 800, a map width of 200 and a margin of 5, it lands at x 590, y 10.
        x = text_width - size.x - 2 * m;
        y = 2 * m;
        width = size.x;
        // x and width follow the automap even when it is not a child here, so the group display
        // still lines up under it.
        if (automap->GetParent() == &pane) {
            place(automap, x, y, std::max(size.x, 1), std::max(size.y, 1));
            if (host && host->character_logged_in() &&
                host->setting_value(setting::automap_display)) {
                automap->Show();
                // The group display moves below the automap only while the map is shown; a hidden
                // map leaves the group at the top.
                y += size.y + overlay_gap;
            } else {
                automap->Hide();
            }
        }
    } else {
        // With a text width of 800, the group display is 160 wide at x 630, y 10.
        width = text_width / group_width_divisor;
        x = text_width - width - group_edge_offset;
        y = group_edge_offset;
    }

    if (group && group->GetParent() == &pane) {
        const bool wanted = host && host->setting_value(setting::group_status_display) != 0;
        // Showing it again is the group display's own business when its next update arrives.
        if (!wanted || !group_has_content || !group_has_content())
            group->Hide();
        // Sizes are held to at least 1, so a very narrow pane or a missing height function never
        // gives a zero size.
        const int w = std::max(width, 1);
        const int height = group_height_for_width ? group_height_for_width(w) : 1;
        place(group, x, y, w, std::max(height, 1));
    }
}

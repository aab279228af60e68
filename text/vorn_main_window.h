// vorn_main_window: the main game text pane: the ANSI pane plus the scroll-bar setting and the
// automap and group display that float over its text in the embedded layout.
#pragma once

#include "text/vorn_ansi_display.h"

#include <functional>

class vorn_main_window : public vorn_ansi_display {
  public:
    // Gap between the automap and the group display below it.
    static constexpr int overlay_gap = 10;
    // Without an automap the group display takes this fraction of the text width, this far in
    // from the top right corner.
    static constexpr int group_width_divisor = 5;
    static constexpr int group_edge_offset = 10;

    // The host's settings decide the scroll bar ("mw_scrollbar_enable"; on without a host) and
    // the overlays ("automap_display" while logged in, "group_status_display").
    vorn_main_window(wxWindow* parent, panel_host* host, wxWindowID id, const wxString& name,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(20, 20));

    // Lays the pane out again when the size changed or the scroll-bar setting differs from what
    // shows, then places the overlays.
    void on_resize(bool size_changed) override;

    // The automap the main window knows about and its margin. It is placed here only while it is a
    // child of this pane's text control; null forgets it.
    void set_automap_overlay(wxWindow* automap, int margin);
    // The group display with its height for a given width and whether it has members to show. It
    // is placed here only while it is a child of this pane's text control; null forgets it.
    void set_group_overlay(wxWindow* group, std::function<int(int width)> height_for_width,
                           std::function<bool()> has_content);

  private:
    void place_overlays();

    wxWindow* automap = nullptr;
    int automap_margin = 0;
    wxWindow* group = nullptr;
    std::function<int(int width)> group_height_for_width;
    std::function<bool()> group_has_content;
};

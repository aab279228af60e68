// panel_placer: the layout of the main window's panels: the layout rule's input gathered from the
// settings and the panels, the rule run, and every panel put where it says. Each panel tells it
// what the rule reads of it and how it takes its place when it is created.
#pragma once

#include "app/layout.h"
#include "app/window_roles.h"

#include <functional>
#include <vector>

class main_background;
class session_state;
class wxWindow;

// What one panel gives the layout.
struct panel_place {
    // Adds what the layout rule reads of the panel (its preferred size); may be empty.
    std::function<void(layout_input&)> input;
    // Puts the panel where the result says.
    std::function<void(const layout_result&)> place;
    // A panel that may float over the main text window is placed before the others: the main
    // text window places what floats over it whenever its own size is set.
    bool over_main_text = false;
};

class panel_placer : public layout_request {
  public:
    // frame: the window whose client area the panels share (its size, and a repaint after a
    // layout the tick ran); back: the picture behind the panels, built for the same size.
    panel_placer(wxWindow& frame, const session_state& state, main_background& back)
        : frame(frame), state(state), back(back) {}

    // A panel takes part in every layout from now on.
    void add(panel_place panel) { panels.push_back(std::move(panel)); }

    // Lays the panels out for the client size and the settings, and builds the background for
    // that size.
    void layout() override;
    // The background picture for the client size (force: drawn anew).
    void build_background(bool force);
    // While the server's panel commands run, a layout request only marks the layout due; the
    // next tick lays out once, however many panels a burst of commands switched.
    void defer_layout(bool deferred) { layout_deferred = deferred; }
    // The layout a deferred request left due, if any (the tick calls it after reading).
    void run_pending_layout();
    bool layout_waits() const { return layout_pending; }
    // Layouts done since construction.
    long layouts_done() const { return layout_count; }

    // Builds the layout rule's input from the preferences and the panels that exist.
    layout_input gather_layout_input() const;
    const layout_result& last_layout() const { return current_layout; }

    // A new client size from a size event; false when it repeats the last one (the toolkit
    // sends some twice), which needs no new layout. A zero size is not remembered.
    bool take_client_size(int w, int h);
    // The last client size with both sides above 0 (-1 before the first).
    int last_client_width() const { return last_client_w; }
    int last_client_height() const { return last_client_h; }

  private:
    void place_panels();

    wxWindow& frame;
    const session_state& state;
    main_background& back;
    std::vector<panel_place> panels;
    layout_result current_layout;
    bool layout_deferred = false;
    bool layout_pending = false;
    long layout_count = 0;
    int last_client_w = -1, last_client_h = -1;
};

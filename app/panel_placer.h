// panel_placer: the layout of the main window's panels: the layout rule's input gathered from the
// settings and the panels, the rule run, and every panel put where it says.
#pragma once

#include "app/layout.h"

class game_session;
struct main_window_parts;
class vorn_mw;

class panel_placer {
  public:
    panel_placer(vorn_mw& window, main_window_parts& parts, const game_session& session)
        : window(window), parts(parts), session(session) {}

    // Lays the panels out for the client size and the settings, and builds the background for
    // that size.
    void layout();
    // While the server's panel commands run, a layout request only marks the layout due; the
    // next tick lays out once, however many panels a burst of commands switched.
    void defer_layout(bool deferred) { layout_deferred = deferred; }
    // The layout a deferred request left due, if any (the tick calls it after reading).
    void run_pending_layout();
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
    // Puts the automap where the settings say: in the main text (embedded layout), beside it, or
    // in its own small window; shows or hides it and that window.
    void place_automap();
    // Puts the group display in the left column or over the main text, as the layout says.
    void place_group_display();

    vorn_mw& window;
    main_window_parts& parts;
    const game_session& session;
    layout_result current_layout;
    bool layout_deferred = false;
    bool layout_pending = false;
    long layout_count = 0;
    int last_client_w = -1, last_client_h = -1;
};

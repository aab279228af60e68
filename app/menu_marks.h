// menu_marks: the check marks of the menu bar and the items that follow them, once the bar is
// attached to the frame; before that, and for ids the bar does not hold, nothing happens.
#pragma once

class wxFrame;

class menu_marks {
  public:
    explicit menu_marks(wxFrame& frame) : frame(frame) {}

    // Sets an item's check mark (a radio item's is set by checking it); the map-size items
    // follow the automap's mark.
    void set_check(int id, bool checked);
    // Every check mark from the configuration, and the map-size items' state.
    void sync_checks();

  private:
    void enable_map_size_items(bool enabled);

    wxFrame& frame;
};

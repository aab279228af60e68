// popup_model: the pop-up windows without a display: the definition the server sends in
// "window_create", the bar and menu-only lists with their menu items and hot-key order, the cap,
// the arithmetic of a window's size and place, and the menu labels made from server names.
#pragma once

#include "config/char_cfg.h"

#include <cstddef>
#include <string>
#include <vector>

// A pop-up's name is its button's label: this many characters are kept.
constexpr size_t popup_max_name = 400;
// The command sent each time a window opens keeps this many characters.
constexpr size_t popup_max_command = 400;
// Each line of a definition keeps at most this many characters.
constexpr size_t popup_max_line = 5999;
// Every pop-up is a top-level window with a text pane, a bar button and a geometry record, and
// they live until the connection ends: a server that names a new window on every message must
// not grow them without end. 64 is four times what the menu can list.
constexpr int popup_max_windows = 64;
// Columns and rows beyond this are read as this: far more cells than any screen can show.
constexpr long popup_max_cells = 100000;

// The "P&opups" menu: one check item per pop-up (ids 94..109, newest at the top), the
// placeholder while there are none, and the reset command.
constexpr int popup_menu_first_id = 94;
constexpr int popup_menu_slots = 16;
constexpr int popup_menu_not_connected_id = 110;
constexpr int popup_menu_reset_id = 111;

// Where a window goes that has no place of its own or was left off the display.
constexpr int popup_default_position = 48;
// The pane is never laid out shorter than this.
constexpr int popup_min_pane_height = 24;
// A window whose top is this close to the display's bottom edge cannot be grabbed any more.
constexpr int popup_bottom_margin = 20;

struct popup_definition {
    std::string name;    // at most popup_max_name characters, never empty
    std::string title;   // at most popup_max_line characters
    std::string command; // at most popup_max_command characters
    int columns = 0, rows = 0;
    bool no_scroll = false, no_wrap = false, menu_only = false;
};

enum class popup_parse_status { ok, no_name, no_title, no_size, no_command };

// Five lines: name, title, "columns rows", command, flags. Each of the first four must end with
// a line feed; a missing one is the error of that line. An empty name counts as no name (a menu
// item cannot show it).
popup_parse_status parse_popup_definition(const char* data, popup_definition* out);
// The debug log line of a failed definition.
const char* popup_parse_message(popup_parse_status status);

struct popup_size {
    int width = 1, height = 1;
};

// The client size for columns x rows characters of cw x ch pixels (half a line more below):
// computed in 64 bits and kept within 1..screen.
popup_size popup_text_client_size(long columns, long rows, int cw, int ch, int screen_w,
                                  int screen_h);
// The size a geometry record saved, within 1..screen; false when it saved none.
bool popup_saved_size(const popup_geometry& record, int screen_w, int screen_h, popup_size* out);

// Where an opening window at (px, py) of width w ends up: back at the default when more than
// half of it is beyond the left or right edge, above the top, or at the bottom margin.
struct popup_position {
    int x = 0, y = 0;
    bool x_reset = false, y_reset = false;
};
popup_position popup_open_position(int px, int py, int w, int h, int display_w, int display_h);

struct popup_rect {
    int x = 0, y = 0, w = 1, h = 1;
    bool operator==(const popup_rect& o) const {
        return x == o.x && y == o.y && w == o.w && h == o.h;
    }
};
// The i-th button (0: the newest) of the bar whose block starts at (x, y) and is h high.
popup_rect popup_bar_slot(int x, int y, int h, int i);

// A menu label that shows the name as it is: "&" doubled (no mnemonic), control characters as
// "?" (a tab would install an accelerator).
std::string popup_menu_label(const std::string& name);

// The pop-ups of one connection: the bar list and the menu-only list, each newest first.
class popup_lists {
  public:
    struct entry {
        std::string name;
        bool menu_only = false;
        int menu_id = 0; // popup_menu_first_id.. or 0 when the menu was full
        int key = 0;     // the shell's handle for the entry's windows
    };
    enum class add_result { added, duplicate, full };

    // Adds a pop-up at the head of its list and gives it the next menu item while there is one.
    add_result add(const std::string& name, bool menu_only, int key);
    const entry* find(const std::string& name) const;
    const entry* find_menu_id(int id) const;
    // The k-th pop-up (k >= 1) counting the bar list from its head, then the menu-only list.
    const entry* nth(int k) const;
    // Every entry in that order.
    std::vector<const entry*> all() const;
    const std::vector<entry>& bar() const { return bar_list; }
    const std::vector<entry>& menu_only() const { return menu_list; }
    int size() const { return (int)(bar_list.size() + menu_list.size()); }
    int menu_items() const { return menu_count; }
    // The connection ended: no pop-ups, no menu items.
    void clear();

  private:
    std::vector<entry> bar_list, menu_list;
    int menu_count = 0;
};

// Window positions from the saved file are kept within this: the window system's coordinates
// are 16-bit numbers.
constexpr int popup_max_coordinate = 30000;
int popup_coordinate(int value);

// The "P&opups" menu as the pop-ups drive it. Items are found by id, never by their text.
class popup_menu_ops {
  public:
    virtual ~popup_menu_ops() = default;
    // The placeholder goes, the reset command comes once; then a check item at the top with the
    // label (id 0: the menu is full, only logged).
    virtual void add_popup_menu_item(int id, const std::string& label) = 0;
    virtual void set_popup_check(int id, bool on) = 0;
    // Back to the placeholder alone.
    virtual void reset_popup_menu() = 0;
};

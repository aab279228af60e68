// The group display without a display: the members of the "group" message, the rows' heights,
// the panel's height in its place and the picture of names and bars.
#pragma once

#include "config/panel_host.h"
#include "hud/vorn_bitmap.h"
#include "net/tag_sinks.h"

#include <functional>
#include <string>
#include <vector>

enum member_kind {
    member_plain = 0,  // a normal row with three bars
    member_dotted = 1, // name began with "."; a compact row with two bars
    member_dashed = 2, // name began with "-"; a compact row below the separator
};

// One line of the "group" message. The numbers are kept as the server sent them.
struct member_status {
    int hp = 0, max_hp = 0;
    int mana = 0, max_mana = 0;
    int move = 0, max_move = 0;
    int kind = member_plain;
    std::string name;
};

// Where the main window has put the panel.
enum group_placement {
    group_unplaced = 0,
    group_in_column = 1, // the main window's left column (layouts "Left Top" and "Left Bottom")
    group_in_text = 2,   // over the main text, in its top-right corner (layout "Embedded")
};

// A place in the panel's parent window.
struct group_rect {
    int x = 0, y = 0, w = 1, h = 1;
};

// What the model asks of the window that shows it.
struct group_panel_view {
    std::function<void()> repaint;
    std::function<void(bool shown)> show;
    std::function<group_rect()> geometry;
    std::function<void(const group_rect&)> set_geometry;
};

// Reads one line of a "group" message (it ends at a line feed or NUL; nothing after that is
// read): six numbers, then the name. False for an empty line or a word that is not a number (the
// latter logged with its position, 0..5); out is then unspecified.
bool parse_update_line(const char* line, member_status& out);

class group_model : public group_tag_sink {
  public:
    // A name fits a 6000-byte field with its terminator.
    static constexpr int max_name_chars = 5999;
    // The tool tip is composed in a field of the same size.
    static constexpr int max_tool_tip_chars = 5999;
    // A group in the game is a handful of players; 32 rows already make a panel taller than a
    // screen, and a bound here keeps a 15000-byte message from making a thousand rows and a panel
    // thirty thousand pixels high. Lines past it are counted in the log and dropped.
    static constexpr int max_members = 32;
    // Row heights before the font is measured.
    static constexpr int initial_normal_row_height = 24;
    static constexpr int initial_compact_row_height = 13;
    // The text whose height sets the rows' heights.
    static constexpr const char* measure_text = "Abcdefg";

    // Settings come from host; font measures and draws the names.
    group_model(const panel_host& host, const glyph_table& font);

    // group_tag_sink: "group".
    void group_update(const char* data) override { set_group(data); }

    // Replaces the list by the payload's lines; shows the panel when "group_status_display" is on
    // and there is a member, hides it otherwise. True when the panel's height changed.
    bool set_group(const char* payload);
    // Empty and hidden (the end of a connection).
    void reset();

    // The height that fits the current list (1 for an empty one).
    int preferred_height() const;
    // Gives the panel its preferred height; in "Left Bottom" its bottom edge stays where it is.
    // True when the height changed.
    bool fit_height();
    // Row heights from the font's height of "Abcdefg", then fit_height and a repaint.
    void update_font_metrics();

    // The whole panel in target (its size is the panel's); frame colors the outline and the
    // separator.
    void render(vorn_bitmap& target, const vorn_color& frame) const;
    // The tool tip for the pointer at row y of the panel, or an empty text for none.
    std::string tool_tip_at(int y) const;

    const std::vector<member_status>& members() const { return list; }
    bool has_members() const { return !list.empty(); }
    int normal_row_height() const { return normal_row; }
    int compact_row_height() const { return compact_row; }

    // Set by the main window when it puts the panel somewhere.
    int placement = group_unplaced;
    group_panel_view view;

  private:
    int setting_of(setting which) const { return host.setting_value(which); }
    int row_height(const member_status& m) const {
        return m.kind == member_plain ? normal_row : compact_row;
    }
    void draw_member(const member_status& m, vorn_bitmap& target, int x, int y, int width,
                     int height) const;

    const panel_host& host;
    const glyph_table& font;
    std::vector<member_status> list;
    int normal_row = initial_normal_row_height;
    int compact_row = initial_compact_row_height;
};

// One bar of a row: the part value / maximum of w in fill with its top edge in edge, over a
// track, filled from the left or from the right, or showing what is missing when inverted; a
// framed bar has a middle line and two posts. Value and maximum may be anything a server sends.
struct member_bar {
    const vorn_color* fill;
    const vorn_color* edge;
    int value, maximum;
    int x, y, w, h;
    bool right_anchor, inverted, framed;
};
void draw_member_bar(vorn_bitmap& target, const member_bar& bar);
// The filled part of a bar of length w: value x w / maximum in 64 bits (a maximum below 1 counts
// as 1), held to 0..w.
int member_bar_fill(int value, int maximum, int w);

// automap_model: the automap without a display: the grid parsed from "map" descriptions, the map
// picture in five layers, the queue of descriptions waiting for a slide to end, the slide, bump
// and zoom-square animations, the compass, and the title bar of the map panel.
#pragma once

#include "config/panel_host.h"
#include "hud/vorn_bitmap.h"
#include "net/tag_sinks.h"
#include "util/random.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

class automap_model : public automap_tag_sink {
  public:
    static constexpr int grid_side = 23; // 11 x 11 rooms with the links and corners between
    static constexpr int centre = 11;
    static constexpr int min_cell = 5;
    // 61 gives a renderer of 18 x 61 + 3 = 1101 pixels, the largest map that still fits a screen.
    static constexpr int max_cell = 61;
    static constexpr int max_description_bytes = 4079;
    // Descriptions waiting while a slide runs; beyond this the oldest is dropped.
    static constexpr int max_queued_descriptions = 64;
    static constexpr int max_area_chars = 5999;
    static constexpr int title_height = 21;

    struct cell {
        int terrain = 0, flags = 0, id = 0, spare = 0, code = 0;
    };
    enum room_flag { star_mark = 1, road = 2, trail = 4, up_mark = 8, down_mark = 16 };
    // The two diagonals through a corner.
    enum class diagonal { nw_se, ne_sw };
    enum class pointer { enter, leave, left_down, other };

    // font draws the compass labels (the text font), title_font the title bar (the panel font).
    automap_model(const panel_host& host, const glyph_table& font, const glyph_table& title_font);

    // automap_tag_sink
    void automap_map(const char* data, int length) override;
    void automap_walkfail(const char* data) override { wall_bump(data); }
    void automap_areaname(const char* data) override;
    void combat_started() override;
    void combat_ended() override;
    void exit_code(unsigned code) override { exits = (int)(code & 1023); }

    // A description shown now; the text ends at its length or at a NUL.
    void display_socket_data(const char* text, size_t length);
    // A description kept until the running animation ends.
    void queue_socket_data(const char* text, int length);
    void wall_bump(const char* text);
    // One timer tick of the slide, bump and zoom square.
    void animation_step();

    // Paints the whole map picture from the grid now.
    void render_map();
    // The renderer window: s x s pixels.
    void render(vorn_bitmap& target) const;
    // The panel around it: title bar and frame; frame is the theme's map frame color.
    void render_display(vorn_bitmap& target, int flash_steps, const vorn_color& frame) const;

    // The compass direction under a point of the renderer (table of codes in the .cpp), 0 for none.
    int compass_hit(int x, int y) const;
    // A mouse event over the renderer; returns the direction word to send, or null.
    const char* mouse(pointer event, int x, int y);

    void set_cell_size(int n);
    void zoom_in();
    void zoom_out();
    void clear_map();

    int cell_size() const { return c; }
    int renderer_side() const { return 18 * c + 3; }
    int display_width() const { return renderer_side() + 2; }
    int display_height() const { return renderer_side() + title_height + 2; }

    // The grid, read through these only: anything outside 0..22 is an empty cell.
    const cell& at(int x, int y) const;
    bool room_present(int x, int y) const { return at(x, y).id != 0; }
    int link(int x, int y) const { return at(x, y).code; }
    // The corner code of one diagonal: the first stored code (bits 0-5) belongs to the
    // northwest-southeast diagonal, the second (bits 16-21) to northeast-southwest.
    int corner(int x, int y, diagonal d) const;

    int slide_x() const { return slide[0]; }
    int slide_y() const { return slide[1]; }
    int transition_kind() const { return kind; }
    int transition_counter() const { return counter; }
    bool is_animating() const { return animating; }
    int current_speed() const { return speed; }
    size_t queued() const { return queue.size(); }
    int exit_mask() const { return exits; }
    bool compass_visible() const { return compass_shown; }
    int hovered_code() const { return hovered; }
    const std::string& area_name() const { return area; }
    bool in_combat() const { return combat; }
    // The map picture of the grid as it is now: painted here when the grid changed since the
    // last paint, so descriptions that replace each other before anything shows them cost one
    // paint between them all.
    const vorn_bitmap& picture() const;
    // Paints of the whole picture so far (each costs up to 1404 x 1404 pixels).
    long pictures_painted() const { return paints; }

    // Filled in by the windows: repaint the renderer, repaint the panel, the sizes changed, a
    // wall was bumped (the bump sound), and the cell size to keep in the settings.
    std::function<void()> repaint;
    // A slide, bump or zoom square begins (or the picture changed): the tick must step it.
    std::function<void()> animation_started;
    std::function<void()> repaint_display;
    std::function<void()> relayout;
    std::function<void()> bump_sound;
    std::function<void(int)> store_cell_size;

  private:
    bool logged_in() const { return host.character_logged_in(); }
    void rebuild();
    void clear_grid();
    // The grid changed: the picture is painted again when it is next looked at, and the next
    // tick repaints the renderer.
    void picture_changed();
    void start_animating();
    void paint_picture() const;
    void layer_terrain(vorn_bitmap& b) const;
    void layer_corners(vorn_bitmap& b) const;
    void layer_paths(vorn_bitmap& b) const;
    void layer_marks(vorn_bitmap& b) const;
    void layer_links(vorn_bitmap& b) const;
    void draw_compass(vorn_bitmap& b) const;
    void draw_compass_item(vorn_bitmap& b, int x, int y, int angle, int size, int code,
                           const char* label) const;

    const panel_host& host;
    const glyph_table& font;
    const glyph_table& title_font;
    int c = 11;
    std::array<cell, grid_side * grid_side> grid{};
    // Painted lazily from the grid (see picture()); a const reader may bring it up to date.
    mutable vorn_bitmap map_picture;
    mutable bool picture_stale = false;
    mutable long paints = 0;
    std::deque<std::string> queue;
    int slide[2] = {0, 0};
    int kind = 0, counter = 0;
    bool animating = false;
    int speed = 0;
    int exits = 0;
    bool compass_shown = false;
    int hovered = 0;
    std::string area;
    bool combat = false;
    // The slide's step varies a little; the map keeps its own generator so that nothing else
    // that draws random numbers changes it.
    random_generator step_random;
};

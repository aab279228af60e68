// The automap: parsing descriptions, painting the map picture, the animations and the compass.
#include "panels/automap/automap_model.h"

#include "util/args.h"
#include "util/debug_log.h"
#include "util/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The three shades of one terrain: main fills the room square, while light and dark are the two
// speckle colors that layer_terrain scatters over it.
struct terrain_colors {
    vorn_color main, dark, light;
};

// Black also stands in for an absent room when terrain colors are blended, and it clears both the
// picture and the renderer.
constexpr vorn_color black{0, 0, 0};
constexpr vorn_color white{255, 255, 255};
constexpr vorn_color door_green{0, 128, 0};
constexpr vorn_color door_red{192, 0, 0};
constexpr vorn_color path_dark{92, 51, 23};
constexpr vorn_color path_light{131, 90, 34};

// Terrain codes 1..34 index terrain_main at code - 1; colors_of gives every other code, 0
// included, a grey.
constexpr int terrain_count = 34;
// Main colors of terrains 1..34.
constexpr vorn_color terrain_main[terrain_count] = {
    {96, 96, 96},    {128, 90, 34},  {0, 255, 0},     {0, 192, 0},     {0, 128, 0},
    {0, 64, 0},      {64, 96, 128},  {96, 160, 96},   {240, 240, 32},  {192, 192, 192},
    {128, 128, 128}, {240, 240, 64}, {128, 80, 128},  {240, 240, 96},  {64, 144, 64},
    {240, 240, 128}, {32, 192, 64},  {0, 0, 128},     {0, 240, 240},   {0, 32, 208},
    {0, 0, 96},      {48, 48, 48},   {0, 0, 0},       {216, 216, 216}, {255, 32, 0},
    {128, 96, 96},   {64, 64, 64},   {144, 112, 64},  {32, 160, 96},   {240, 240, 160},
    {255, 255, 255}, {0, 16, 160},   {128, 128, 128}, {0, 96, 0}};

// Each channel drops to 85% with integer division rounding down, so (240, 128, 0) becomes (204,
// 108, 0).
vorn_color scaled_dark(const vorn_color& m) {
    return {m.red * 85 / 100, m.green * 85 / 100, m.blue * 85 / 100};
}

// Each channel rises by 20%, but anything above 213 goes straight to 255. 214 * 120 / 100 would
// give 256, past a byte; 200 gives 240.
int lighter(int v) {
    return v > 213 ? 255 : v * 120 / 100;
}

vorn_color scaled_light(const vorn_color& m) {
    return {lighter(m.red), lighter(m.green), lighter(m.blue)};
}

// Terrains 19, 24 and 25 have hand-picked dark and light shades. Other codes in range derive
// theirs by scaling the main color. Out-of-range codes get main 64 grey, dark 54 and light 76 (64
// * 120 / 100).
terrain_colors colors_of(int terrain) {
    switch (terrain) {
    case 19:
        return {terrain_main[18], {0, 192, 240}, {128, 255, 255}};
    case 24:
        return {terrain_main[23], {192, 255, 255}, {216, 255, 255}};
    case 25:
        return {terrain_main[24], {224, 0, 0}, {255, 160, 0}};
    default:
        break;
    }
    if (terrain >= 1 && terrain <= terrain_count) {
        const vorn_color& m = terrain_main[terrain - 1];
        return {m, scaled_dark(m), scaled_light(m)};
    }
    const vorn_color grey{64, 64, 64};
    return {grey, {54, 54, 54}, scaled_light(grey)};
}

// The textures' random numbers: the classic 15-bit linear congruential sequence, seeded per room
// and per path, so a description always gives the same picture.
class texture_random {
  public:
    // The seed is a room id or a mix of two ids, so the same rooms always yield the same sequence.
    explicit texture_random(unsigned seed) : state(seed) {}
    int next() {
        // The unsigned arithmetic wraps modulo 2^32. Bits 16..30 are returned, so the result is
        // always 0..32767.
        state = state * 1103515245u + 12345u;
        return (int)((state >> 16) & 32767);
    }

  private:
    uint32_t state;
};

// The wiggle of a road or trail: a state 0..6 and the offset it gives.
struct wiggle {
    // s starts at 3, which gives w = 1, the centred offset. A path's row or column is yc + 1 - w,
    // so w = 0 shifts it one pixel down or right and w = 2 one pixel up or left.
    int s = 3, w = 1;
    // Four random bits decide each step: values 0..3 (one in four) move s down by the table,
    // 12..15 move it up, and the rest leave it. Example: s = 3 with v = 2 gives down[3] = 2, still
    // w = 1; a second low draw gives down[2] = 0, so w = 0.
    void step(texture_random& r) {
        const int v = r.next() & 15;
        static constexpr int down[7] = {0, 0, 0, 2, 3, 3, 5};
        static constexpr int up[7] = {1, 3, 3, 4, 6, 6, 6};
        if (v <= 3 && s > 0)
            s = down[s];
        else if (v >= 12 && s <= 5)
            s = up[s];
        // s of 0 or 1 gives w 0, s of 2..4 gives 1, and s of 5 or 6 gives 2.
        w = s < 2 ? 0 : s < 5 ? 1 : 2;
    }
};

// Wraps DrawLine, which takes the color by address.
void line(vorn_bitmap& b, int x0, int y0, int x1, int y1, const vorn_color& c) {
    b.DrawLine(x0, y0, x1, y1, &c);
}

// word is what a click on the compass returns, exit_bit is tested against the exits mask to light
// an arrow, and label is the arrow's text. Index 0 is the empty entry that compass_hit gives for
// the centre.
struct compass_entry {
    const char* word;
    int exit_bit;
    const char* label;
};
// Codes 1..10.
constexpr compass_entry compass_codes[11] = {
    {nullptr, 0, ""},        {"east", 4, "E"},   {"southeast", 8, "SE"},   {"south", 16, "S"},
    {"southwest", 32, "SW"}, {"west", 64, "W"},  {"northwest", 128, "NW"}, {"north", 1, "N"},
    {"northeast", 2, "NE"},  {"down", 512, "D"}, {"up", 256, "U"}};

// Used only in the warning for surplus characters, indexed by the section number 0..4 that
// display_socket_data passes to read_line.
const char* const section_names[5] = {"1", "2", "2a", "2b", "3"};

} // namespace

// The stored size is clamped into the allowed range. The picture is 23 cells of c pixels plus one
// pixel for the far edge, so c = 9 gives a 208-pixel square.
automap_model::automap_model(const panel_host& host, const glyph_table& font,
                             const glyph_table& title_font)
    : host(host), font(font), title_font(title_font) {
    // step_random only jitters the slide step in animation_step; textures use their own seeded
    // texture_random.
    random_init(step_random);
    const int stored = host.setting_value(setting::automap_size);
    c = std::clamp(stored, min_cell, max_cell);
    map_picture.Create(23 * c + 1, 23 * c + 1);
    map_picture.Clear(&black);
}

// Coordinates off the grid return one shared default cell. Neighbour lookups such as at(X - 1, Y -
// 1) at X = 0 therefore need no bounds tests of their own.
const automap_model::cell& automap_model::at(int x, int y) const {
    static const cell empty{};
    if (x < 0 || x >= grid_side || y < 0 || y >= grid_side)
        return empty;
    return grid[(size_t)y * grid_side + (size_t)x];
}

// A corner cell packs two codes: section 2 of a description fills bits 0..5 for the nw_se
// diagonal, and section 3 fills bits 16..21 for ne_sw. A code of (5 << 16) | 2 reads as 2 for
// nw_se and 5 for ne_sw.
int automap_model::corner(int x, int y, diagonal d) const {
    const int code = at(x, y).code;
    return d == diagonal::nw_se ? (code & 63) : ((code >> 16) & 63);
}

void automap_model::clear_grid() {
    grid.fill(cell{});
}

// A null pointer or a negative length is ignored. While a slide or a zoom is running, the
// description waits in the queue so the running animation can finish. Otherwise it replaces the
// grid at once.
void automap_model::automap_map(const char* data, int length) {
    if (!data || length < 0)
        return;
    if (slide[0] != 0 || slide[1] != 0 || counter != 0)
        queue_socket_data(data, length);
    else
        display_socket_data(data, (size_t)length);
}

// A null name shows as "(null)". The stored name keeps at most max_area_chars bytes.
void automap_model::automap_areaname(const char* data) {
    const char* text = data ? data : "(null)";
    area.assign(text, std::min(strlen(text), (size_t)max_area_chars));
    if (repaint_display)
        repaint_display();
}

// The title bar shows "Combat!" instead of the area name while this flag is set. The repaint
// callback is optional.
void automap_model::combat_started() {
    combat = true;
    if (repaint_display)
        repaint_display();
}

void automap_model::combat_ended() {
    combat = false;
    if (repaint_display)
        repaint_display();
}

// A description is one movement byte, then five sections of lines, then an optional kind byte.
// Sections 0 and 1 hold link codes, sections 2 and 3 hold the two halves of the corner codes, and
// section 4 holds four bytes per room. Any animation, zoom and cell still pending is dropped
// before parsing, so a short description leaves the rest of the grid empty.
void automap_model::display_socket_data(const char* text, size_t length) {
    slide[0] = slide[1] = 0;
    counter = 0;
    kind = 0;
    clear_grid();

    // The text ends at its length or at a NUL, whichever comes first.
    const char* p = text;
    // strnlen stops at the first NUL within length, so a text with no NUL is read only up to
    // length.
    const char* end = text + strnlen(text, length);
    // The first byte is always taken as the movement letter, even when it is not one of A..H.
    const char movement = p < end ? *p++ : 0;

    // Reads one line of a section into the cells; line feeds after a line are skipped.
    const auto read_line = [&](int section, int limit, const std::function<void(int, int)>& put) {
        // k counts the characters placed. Characters beyond limit are dropped, and only the first
        // of them on each line is logged.
        int k = 0;
        bool reported = false;
        while (p < end && *p != '\n') {
            const int ch = (unsigned char)*p++;
            if (k < limit) {
                put(k, ch);
                k++;
            } else if (!reported) {
                vorn_log_if(log_warnings,
                            "Error in vorn_automap_renderer::display_socket_data() - bogus char "
                            "'%d' found in section %s.\n",
                            ch, section_names[section]);
                reported = true;
            }
        }
        // A run of line feeds after a line is consumed at once, so blank lines between lines do
        // not count as lines of a section.
        while (p < end && *p == '\n')
            p++;
    };
    // 'A' (65) becomes 1 and '@' becomes 0.
    const auto code_of = [](int ch) { return ch - 64; };
    cell* g = grid.data();
    // No bounds check is made here; the loop limits keep x and y within 0..22.
    const auto cell_at = [g](int x, int y) -> cell& { return g[(size_t)y * grid_side + x]; };

    for (int n = 0; n < 12 && p < end; n++)
        read_line(0, 11, [&](int k, int ch) { cell_at(1 + 2 * k, 2 * n).code = code_of(ch); });
    // Section 1 has 11 lines of 12 codes, stored at even x and odd y.
    for (int n = 0; n < 11 && p < end; n++)
        read_line(1, 12, [&](int k, int ch) { cell_at(2 * k, 1 + 2 * n).code = code_of(ch); });
    // Section 2 must come before section 3. It assigns the low six bits outright, and section 3
    // adds its bits shifted by 16 to that value.
    for (int n = 0; n < 12 && p < end; n++)
        read_line(2, 12, [&](int k, int ch) { cell_at(2 * k, 2 * n).code = ch & 63; });
    for (int n = 0; n < 12 && p < end; n++)
        read_line(3, 12, [&](int k, int ch) { cell_at(2 * k, 2 * n).code += (ch & 63) << 16; });
    // Section 4 has 11 lines of 44 characters, four per room.
    for (int n = 0; n < 11 && p < end; n++) {
        // Groups of four characters: terrain, flags, id, spare.
        read_line(4, 44, [&](int k, int ch) {
            // Character 9 of a line goes to room x = 1 + 2 * 2 = 5, into field 9 % 4 = 1, the
            // flags.
            cell& room = cell_at(1 + 2 * (k / 4), 1 + 2 * n);
            int* fields[4] = {&room.terrain, &room.flags, &room.id, &room.spare};
            *fields[k % 4] = code_of(ch);
        });
    }
    // Kind 1 starts a counter at 1 that animation_step counts up to 9 and then to 0. Kind 2 starts
    // it at 9 and counts down. Any other kind, or no byte at all, shows no zoom.
    if (p < end) {
        kind = (unsigned char)*p - 64;
        counter = kind == 1 ? 1 : kind == 2 ? 9 : 0;
    }

    // Painted when first shown: a burst of descriptions that neither slide nor zoom replaces
    // the grid many times within one tick, and only the last of them is ever seen.
    picture_changed();

    // Rooms are two cells apart, so d is one room step in pixels. render draws the picture shifted
    // back by slide, and animation_step walks slide to zero, so the map glides into place. With c
    // = 9, 'A' starts the picture 18 pixels up. Letters other than A..H give no slide.
    const int d = 2 * c;
    switch (movement) {
    case 'A':
        slide[0] = 0, slide[1] = d;
        break;
    case 'B':
        slide[0] = -d, slide[1] = 0;
        break;
    case 'C':
        slide[0] = 0, slide[1] = -d;
        break;
    case 'D':
        slide[0] = d, slide[1] = 0;
        break;
    case 'E':
        slide[0] = -d, slide[1] = d;
        break;
    case 'F':
        slide[0] = -d, slide[1] = -d;
        break;
    case 'G':
        slide[0] = d, slide[1] = -d;
        break;
    case 'H':
        slide[0] = d, slide[1] = d;
        break;
    default:
        break;
    }
}

// An oversized description is cut to max_description_bytes. When the queue is full the oldest
// entry is dropped, so the newest descriptions survive.
void automap_model::queue_socket_data(const char* text, int length) {
    if (length > max_description_bytes) {
        vorn_log_if(log_warnings, "queue_socket_data() - automap too big, got len %d.\n", length);
        length = max_description_bytes;
    }
    // The cast compares the queue size as an int against the limit.
    if ((int)queue.size() >= max_queued_descriptions) {
        vorn_log_if(log_warnings, "queue_socket_data() - %d maps waiting, the oldest is dropped.\n",
                    max_queued_descriptions);
        queue.pop_front();
    }
    // Kept with its length; a NUL inside ends it when it is shown, as on the direct path.
    queue.emplace_back(text, (size_t)std::max(length, 0));
}

// Ignored while any slide or zoom runs, and for anything other than a direction 0..7. The bump is
// a short slide of two-thirds of a cell that then settles back: c = 9 gives t = 6, and direction 1
// starts slide at (6, 0).
void automap_model::wall_bump(const char* text) {
    if (slide[0] != 0 || slide[1] != 0 || counter != 0)
        return;
    int direction = -1;
    if (!arg_to_int(text, &direction) || direction < 0 || direction > 7)
        return;
    const int t = 2 * c / 3;
    static constexpr int dx[8] = {0, 1, 0, -1, 1, 1, -1, -1};
    static constexpr int dy[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
    slide[0] = dx[direction] * t;
    slide[1] = dy[direction] * t;
    if (bump_sound)
        bump_sound();
    start_animating();
}

// Each tick moves both slide offsets toward zero by the same step, steps a zoom counter, repaints,
// and only when everything has come to rest shows the next queued description.
void automap_model::animation_step() {
    if (!animating)
        return;
    // The step grows with the cell size and with speed, has a random term added before the
    // division by 4, and is never below 1. With c = 9, a random term of 0 and speed 0, the step is
    // 2.
    const int step = std::max((c + random_below(step_random, 4)) / 4 + speed, 1);
    for (int& v : slide) {
        if (v > 0)
            v = std::max(v - step, 0);
        else if (v < 0)
            v = std::min(v + step, 0);
    }
    if (counter != 0) {
        if (kind == 1)
            counter = counter >= 9 ? 0 : counter + 1;
        else if (kind == 2)
            counter--;
    }
    // Repaints on every tick, including the one that brings slide to zero, so the resting position
    // is always drawn.
    if (repaint)
        repaint();
    // The next queued description is shown only after the current animation has fully finished.
    if (slide[0] != 0 || slide[1] != 0 || counter != 0)
        return;
    // While a backlog remains, each description shown raises speed, so a burst plays out faster.
    // Once the queue empties, speed eases back toward 1 and then, on idle ticks, to 0.
    if (!queue.empty()) {
        // Moved out before pop_front, which destroys the front element.
        const std::string next = std::move(queue.front());
        queue.pop_front();
        display_socket_data(next.c_str(), next.size());
        if (!queue.empty())
            speed++;
        else if (speed > 1)
            speed--;
        return;
    }
    if (speed > 0)
        speed--;
    // Animation stops only when nothing is moving and the queue is empty; display_socket_data
    // above restarts it through picture_changed.
    animating = false;
}

// Resizes the picture for the new c and marks it stale. It then stores c through the callback, if
// one is set, and asks for a relayout.
void automap_model::rebuild() {
    map_picture.Create(23 * c + 1, 23 * c + 1);
    map_picture.Clear(&black);
    picture_changed();
    if (store_cell_size)
        store_cell_size(c);
    if (relayout)
        relayout();
}

void automap_model::set_cell_size(int n) {
    // n | 1 makes the size odd before clamping, so 8 becomes 9.
    c = std::clamp(n | 1, min_cell, max_cell);
    rebuild();
}

void automap_model::zoom_in() {
    // Steps of 2 keep c odd.
    c = std::clamp(c + 2, min_cell, max_cell);
    rebuild();
}

void automap_model::zoom_out() {
    // Below 7 the size jumps straight to min_cell; the clamp then keeps the result in range.
    c = c >= 7 ? c - 2 : min_cell;
    c = std::clamp(c, min_cell, max_cell);
    rebuild();
}

// Drops everything shown or waiting: combat, area name, animation, grid, queue and speed. The
// picture is then repainted empty.
void automap_model::clear_map() {
    combat = false;
    area.clear();
    slide[0] = slide[1] = 0;
    counter = 0;
    clear_grid();
    queue.clear();
    picture_changed();
    speed = 0;
    if (repaint_display)
        repaint_display();
}

// Paints right away instead of waiting for picture() to find it stale.
void automap_model::render_map() {
    paint_picture();
    start_animating();
}

void automap_model::start_animating() {
    animating = true;
    if (animation_started)
        animation_started();
}

// Only marks the picture; the painting itself waits for picture(), so several changes within one
// tick cost one paint.
void automap_model::picture_changed() {
    picture_stale = true;
    start_animating();
}

// Although the method is const, it updates picture_stale, paints and map_picture. The layer order
// matters: links are drawn last, over the terrain, corners and paths. When not logged in, the
// picture stays black.
void automap_model::paint_picture() const {
    picture_stale = false;
    paints++;
    map_picture.Clear(&black);
    if (logged_in()) {
        layer_terrain(map_picture);
        layer_corners(map_picture);
        layer_paths(map_picture);
        layer_marks(map_picture);
        layer_links(map_picture);
    }
}

const vorn_bitmap& automap_model::picture() const {
    if (picture_stale)
        paint_picture();
    return map_picture;
}

// h is half a cell. A room at odd (i, j) fills a square 2c pixels wide: with c = 9 and i = 1 it
// covers x 6..23.
void automap_model::layer_terrain(vorn_bitmap& b) const {
    const int h = c / 2;
    const auto main_or_black = [&](int x, int y) {
        return room_present(x, y) ? colors_of(at(x, y).terrain).main : black;
    };
    for (int j = 1; j < grid_side; j += 2)
        for (int i = 1; i < grid_side; i += 2)
            if (room_present(i, j)) {
                const vorn_color m = colors_of(at(i, j).terrain).main;
                b.DrawFilledRectangle(i * c - h + 1, j * c - h + 1, i * c - h + 2 * c,
                                      j * c - h + 2 * c, &m);
            }
    // Fills the three-pixel strip between vertically neighbouring rooms with a gradient from the
    // upper room's color to the lower one's, black where a room is absent. j stops at 19, so j + 2
    // is at most 21.
    for (int i = 1; i < grid_side; i += 2)
        for (int j = 1; j <= 19; j += 2) {
            if (!room_present(i, j) && !room_present(i, j + 2))
                continue;
            const int m = (j + 1) * c + h + 1;
            const vorn_color top = main_or_black(i, j), bottom = main_or_black(i, j + 2);
            b.DrawYGradientRectangle(i * c - c + h + 3, m - 1, i * c + c + h - 1, m + 1, &top,
                                     &bottom);
        }
    // The same for horizontal neighbours, with an x gradient.
    for (int j = 1; j < grid_side; j += 2)
        for (int i = 1; i <= 19; i += 2) {
            if (!room_present(i, j) && !room_present(i + 2, j))
                continue;
            const int m = (i + 1) * c + h + 1;
            const vorn_color left = main_or_black(i, j), right = main_or_black(i + 2, j);
            b.DrawXGradientRectangle(m - 1, j * c - c + h + 3, m + 1, j * c + c + h - 1, &left,
                                     &right);
        }
    // Where four rooms meet: a bilinear blend of their colors.
    for (int Y = 2; Y <= 20; Y += 2)
        for (int X = 2; X <= 20; X += 2) {
            // A corner with no room on any of its four sides keeps the black background.
            if (!room_present(X - 1, Y - 1) && !room_present(X + 1, Y - 1) &&
                !room_present(X - 1, Y + 1) && !room_present(X + 1, Y + 1))
                continue;
            const vorn_color nw = main_or_black(X - 1, Y - 1), ne = main_or_black(X + 1, Y - 1);
            const vorn_color sw = main_or_black(X - 1, Y + 1), se = main_or_black(X + 1, Y + 1);
            // Interpolates in quarter steps, first down each side and then across, with integer
            // division at each step. With nw red 0 and sw red 200, the left value at row 2 is 0 +
            // 2 * 50 = 100.
            const auto blend = [](int a_nw, int a_ne, int a_sw, int a_se, int row, int col) {
                const int left = a_nw + row * ((a_sw - a_nw) / 4);
                const int right = a_ne + row * ((a_se - a_ne) / 4);
                return left + col * ((right - left) / 4);
            };
            for (int row = 1; row <= 3; row++)
                for (int col = 1; col <= 3; col++)
                    b.SetPixel(X * c + h + col - 1, Y * c + h + row - 1,
                               blend(nw.red, ne.red, sw.red, se.red, row, col),
                               blend(nw.green, ne.green, sw.green, se.green, row, col),
                               blend(nw.blue, ne.blue, sw.blue, se.blue, row, col));
        }
    // Speckles, the same for a room every time: seeded by its id.
    const int span = 2 * c - 3;
    // Speckles per pass: c = 9 gives span 15 and 225 / 32 = 7 light and 7 dark pixels.
    const int n = span * span / 32;
    for (int j = 1; j < grid_side; j += 2)
        for (int i = 1; i < grid_side; i += 2) {
            if (!room_present(i, j))
                continue;
            const terrain_colors colors = colors_of(at(i, j).terrain);
            // Seeding with the room id gives each room the same speckles on every repaint.
            texture_random r((unsigned)at(i, j).id);
            for (int pass = 0; pass < 2; pass++)
                for (int k = 0; k < n; k++) {
                    // Scales a 15-bit value onto 0..span-1: 16384 * 15 >> 15 = 7, offset 2 pixels
                    // into the room square.
                    const int x = i * c - h + 2 + ((r.next() & 32767) * span >> 15);
                    const int y = j * c - h + 2 + ((r.next() & 32767) * span >> 15);
                    b.SetPixel(x, y, pass == 0 ? &colors.light : &colors.dark);
                }
        }
}

// For every even-even corner cell, the two diagonal codes, the four surrounding rooms and the four
// links decide what is drawn. For a diagonal whose code is not 4 and that has a room at either
// end, two triangles are drawn with white edges and a gradient between the rooms. Only when
// neither diagonal drew anything are straight three-pixel stubs drawn toward each nonzero link.
void automap_model::layer_corners(vorn_bitmap& b) const {
    const int h = c / 2, q = h / 2;
    const auto main_or_black = [&](int x, int y) {
        return room_present(x, y) ? colors_of(at(x, y).terrain).main : black;
    };
    for (int Y = 0; Y < grid_side; Y += 2)
        for (int X = 0; X < grid_side; X += 2) {
            // P and Q are the pixel coordinates of the corner cell's centre.
            const int P = X * c + h, Q = Y * c + h;
            const bool nw = room_present(X - 1, Y - 1), ne = room_present(X + 1, Y - 1);
            const bool sw = room_present(X - 1, Y + 1), se = room_present(X + 1, Y + 1);
            const int north = link(X, Y - 1), south = link(X, Y + 1);
            const int west = link(X - 1, Y), east = link(X + 1, Y);
            const int a = corner(X, Y, diagonal::nw_se), bc = corner(X, Y, diagonal::ne_sw);
            bool drawn = false;

            if (a != 4 && (nw || se)) {
                const vorn_color A = main_or_black(X - 1, Y - 1), B = main_or_black(X + 1, Y + 1);
                bool first = false;
                // The north-east triangle is drawn when no room lies there, or when both the north
                // and east links are nonzero.
                if (!ne || (north != 0 && east != 0)) {
                    first = drawn = true;
                    line(b, P + 1, Q + 1 - h, P + 1 + h, Q + 1, white);
                    line(b, P + 2, Q + 1 - h, P + 1 + h, Q, white);
                    line(b, P + 3, Q + 1 - h, P + 1 + h, Q - 1, white);
                    line(b, P + 3, Q - h, P + 2 + h, Q - 1, white);
                    for (int r = Q + 1 - h; r <= Q; r++)
                        b.DrawGradientLine(P, r, P + 1 + h - (r - (Q + 1 - h)), Q + 2, &A, &B);
                }
                if (!sw || (south != 0 && west != 0)) {
                    drawn = true;
                    line(b, P + 1 - h, Q + 1, P + 1, Q + 1 + h, white);
                    line(b, P + 1 - h, Q + 2, P, Q + 1 + h, white);
                    line(b, P + 1 - h, Q + 3, P - 1, Q + 1 + h, white);
                    line(b, P - h, Q + 3, P - 1, Q + 2 + h, white);
                    for (int x = P + 1 - h; x <= P; x++)
                        b.DrawGradientLine(x, Q, P + 2, Q + 1 + h - (x - (P + 1 - h)), &A, &B);
                    // The green (2) or red (3) bar across the diagonal is drawn only when both
                    // triangles of this diagonal were drawn.
                    if (first && (a == 2 || a == 3)) {
                        const vorn_color& bar = a == 2 ? door_green : door_red;
                        line(b, P + q, Q + 2 - q, P + 2 - q, Q + q, bar);
                        line(b, P + 1 + q, Q + 2 - q, P + 2 - q, Q + 1 + q, bar);
                    }
                }
            }
            if (bc != 4 && (ne || sw)) {
                const vorn_color A = main_or_black(X + 1, Y - 1), B = main_or_black(X - 1, Y + 1);
                bool first = false;
                if (!nw || (north != 0 && west != 0)) {
                    first = drawn = true;
                    line(b, P + 1 - h, Q + 1, P + 1, Q + 1 - h, white);
                    line(b, P + 1 - h, Q, P, Q + 1 - h, white);
                    line(b, P + 1 - h, Q - 1, P - 1, Q + 1 - h, white);
                    line(b, P - h, Q - 1, P - 1, Q - h, white);
                    for (int x = P + 1 - h; x <= P; x++)
                        b.DrawGradientLine(x, Q + 2, P + 2, Q + 1 - h + (x - (P + 1 - h)), &B, &A);
                }
                if (!se || (south != 0 && east != 0)) {
                    drawn = true;
                    line(b, P + 1, Q + 1 + h, P + 1 + h, Q + 1, white);
                    line(b, P + 2, Q + 1 + h, P + 1 + h, Q + 2, white);
                    line(b, P + 3, Q + 1 + h, P + 1 + h, Q + 3, white);
                    line(b, P + 3, Q + 2 + h, P + 2 + h, Q + 3, white);
                    for (int x = P + 1 + h; x >= P + 2; x--)
                        b.DrawGradientLine(P, x + Q - P, x, Q, &B, &A);
                    if (first && (bc == 2 || bc == 3)) {
                        const vorn_color& bar = bc == 2 ? door_green : door_red;
                        line(b, P + 2 - q, Q + 2 - q, P + q, Q + q, bar);
                        line(b, P + 2 - q, Q + 1 - q, P + 1 + q, Q + q, bar);
                    }
                }
            }
            if (drawn)
                continue;
            // The Y > 0 test and the ones that follow keep stubs from pointing off the picture's
            // outer edge.
            if (north != 0 && Y > 0) {
                line(b, P, Q + 1 - h, P, Q + 1, white);
                line(b, P + 1, Q - h, P + 1, Q + 2, white);
                line(b, P + 2, Q + 1 - h, P + 2, Q + 1, white);
            }
            if (south != 0 && Y < grid_side - 1) {
                line(b, P, Q + 1, P, Q + 1 + h, white);
                line(b, P + 1, Q, P + 1, Q + 2 + h, white);
                line(b, P + 2, Q + 1, P + 2, Q + 1 + h, white);
            }
            if (west != 0 && X > 0) {
                line(b, P + 1 - h, Q, P + 1, Q, white);
                line(b, P - h, Q + 1, P + 2, Q + 1, white);
                line(b, P + 1 - h, Q + 2, P + 1, Q + 2, white);
            }
            if (east != 0 && X < grid_side - 1) {
                line(b, P + 1, Q, P + 1 + h, Q, white);
                line(b, P, Q + 1, P + 2 + h, Q + 1, white);
                line(b, P + 1, Q + 2, P + 1 + h, Q + 2, white);
            }
        }
}

// A path joins two neighbouring rooms that are both present and both flagged road or trail, unless
// the link between them has code 4. It is drawn as a road only when both ends are roads; otherwise
// it is a dotted trail.
void automap_model::layer_paths(vorn_bitmap& b) const {
    const int h = c / 2;
    const auto on_path = [&](int x, int y) {
        return room_present(x, y) && (at(x, y).flags & (road | trail)) != 0;
    };
    const auto is_road = [&](int x1, int y1, int x2, int y2) {
        return (at(x1, y1).flags & road) && (at(x2, y2).flags & road);
    };
    // Horizontal paths.
    for (int j = 1; j < grid_side; j += 2)
        for (int i = 1; i + 2 < grid_side; i += 2) {
            if (!on_path(i, j) || !on_path(i + 2, j) || link(i + 1, j) == 4)
                continue;
            // XOR of the two ids makes each pair of rooms wiggle the same way on every repaint.
            texture_random r((unsigned)(at(i, j).id ^ at(i + 2, j).id));
            wiggle wg;
            // xa and xb are the centres of the two rooms. With c = 9 and i = 1, xc = 23, xa = 14
            // and xb = 32, and layer_marks places those rooms' centres at 14 and 32.
            const int xc = (i + 1) * c + h + 1, yc = j * c + h + 1;
            const int xa = xc - c, xb = xc + c;
            if (is_road(i, j, i + 2, j)) {
                // A road is three pixels thick, dark between two light rows, with end pixels that
                // close it into the room centres.
                b.SetPixel(xa - 1, yc, &path_dark);
                for (int x = xa; x < xb; x++) {
                    const int y = yc + 1 - wg.w;
                    b.SetPixel(x, y - 1, &path_light);
                    b.SetPixel(x, y + 1, &path_light);
                    b.SetPixel(x, y, &path_dark);
                    wg.step(r);
                }
                b.SetPixel(xb, yc - 1, &path_light);
                b.SetPixel(xb, yc + 1, &path_light);
                b.SetPixel(xb, yc, &path_dark);
                b.SetPixel(xb + 1, yc, &path_dark);
            } else {
                for (int x = xa; x < xb; x++) {
                    // The first two and last two pixels stay on yc, so a trail enters each room
                    // straight. The one draw in 16 with bits 4..7 all zero leaves a gap, and
                    // wg.step draws again on every pixel.
                    const int y = (x <= xa + 1 || x >= xb - 2) ? yc : yc + 1 - wg.w;
                    if ((r.next() & 0xF0) != 0)
                        b.SetPixel(x, y, &path_dark);
                    wg.step(r);
                }
            }
        }
    // Vertical paths.
    for (int i = 1; i < grid_side; i += 2)
        for (int j = 1; j + 2 < grid_side; j += 2) {
            if (!on_path(i, j) || !on_path(i, j + 2) || link(i, j + 1) == 4)
                continue;
            // Doubling the first id before the XOR gives a vertical pair a different seed from the
            // same ids placed side by side.
            texture_random r((unsigned)(2 * at(i, j).id ^ at(i, j + 2).id));
            wiggle wg;
            const int xc = i * c + h + 1, yc = (j + 1) * c + h + 1;
            const int ya = yc - c, yb = yc + c;
            if (is_road(i, j, i, j + 2)) {
                for (int y = ya; y < yb; y++) {
                    const int x = xc + 1 - wg.w;
                    b.SetPixel(x - 1, y, &path_light);
                    b.SetPixel(x + 1, y, &path_light);
                    b.SetPixel(x, y, &path_dark);
                    wg.step(r);
                }
                b.SetPixel(xc - 1, yb, &path_light);
                b.SetPixel(xc + 1, yb, &path_light);
                b.SetPixel(xc, yb, &path_dark);
                b.SetPixel(xc, yb + 1, &path_dark);
            } else {
                for (int y = ya; y < yb; y++) {
                    const int x = (y <= ya + 1 || y >= yb - 2) ? xc : xc + 1 - wg.w;
                    if ((r.next() & 0xF0) != 0)
                        b.SetPixel(x, y, &path_dark);
                    wg.step(r);
                }
            }
        }
    // Diagonal paths through the corners.
    for (int Y = 2; Y <= 20; Y += 2)
        for (int X = 2; X <= 20; X += 2) {
            // One seed, from the north-east and south-west rooms, serves both diagonals of this
            // corner.
            const int xc = X * c + h + 1, yc = Y * c + h + 1;
            const unsigned seed = (unsigned)(2 * at(X + 1, Y - 1).id ^ at(X - 1, Y + 1).id);
            if (on_path(X + 1, Y - 1) && on_path(X - 1, Y + 1) &&
                corner(X, Y, diagonal::ne_sw) != 4) {
                texture_random r(seed);
                if (is_road(X + 1, Y - 1, X - 1, Y + 1)) {
                    line(b, xc - c - 1, yc + c, xc + c, yc - c - 1, path_light);
                    line(b, xc - c, yc + c + 1, xc + c + 1, yc - c, path_light);
                }
                // A staircase from the south-west room to the north-east one. Each step sets one
                // dark pixel plus a second one, either to the right or above, chosen by a random
                // bit, giving a jagged line two pixels wide. A road adds two light lines
                // alongside.
                for (int k = 0; k < 2 * c; k++) {
                    b.SetPixel(xc - c + k, yc + c - k, &path_dark);
                    if ((r.next() & 1) == 0)
                        b.SetPixel(xc - c + k + 1, yc + c - k, &path_dark);
                    else
                        b.SetPixel(xc - c + k, yc + c - k - 1, &path_dark);
                }
                b.SetPixel(xc + c, yc - c, &path_dark);
            }
            if (on_path(X - 1, Y - 1) && on_path(X + 1, Y + 1) &&
                corner(X, Y, diagonal::nw_se) != 4) {
                texture_random r(seed);
                if (is_road(X - 1, Y - 1, X + 1, Y + 1)) {
                    line(b, xc + c + 1, yc + c, xc - c, yc - c - 1, path_light);
                    line(b, xc + c, yc + c + 1, xc - c - 1, yc - c, path_light);
                }
                for (int k = 0; k < 2 * c; k++) {
                    b.SetPixel(xc + c - k, yc + c - k, &path_dark);
                    if ((r.next() & 1) == 0)
                        b.SetPixel(xc + c - 1 - k, yc + c - k, &path_dark);
                    else
                        b.SetPixel(xc + c - k, yc + c - 1 - k, &path_dark);
                }
                b.SetPixel(xc - c, yc - c, &path_dark);
            }
        }
}

// r is the mark radius and k the arrow arm length: c = 9 gives r = 7 and k = 3.
void automap_model::layer_marks(vorn_bitmap& b) const {
    const int h = c / 2, r = c - 2, k = c / 3;
    for (int j = 1; j < grid_side; j += 2)
        for (int i = 1; i < grid_side; i += 2) {
            if (!room_present(i, j))
                continue;
            const int flags = at(i, j).flags;
            const int cx = i * c + h + 1, cy = j * c + h + 1;
            // Eight chords, each turning 135 degrees, cover 1080 degrees, three full turns, and
            // end where they began, tracing an eight-pointed star. A star mark replaces any up or
            // down mark.
            if (flags & star_mark) {
                int px = cx, py = cy - r;
                for (int n = 1; n <= 8; n++) {
                    const double a = n * 135.0 * M_PI / 180.0;
                    const int nx = cx - (int)(r * std::sin(a)), ny = cy - (int)(r * std::cos(a));
                    line(b, px, py, nx, ny, black);
                    px = nx;
                    py = ny;
                }
                continue;
            }
            // A chevron at the top of the room, drawn twice one pixel apart for thickness;
            // down_mark mirrors it at the bottom.
            if (flags & up_mark)
                for (int d = 0; d <= 1; d++) {
                    line(b, cx, cy - r + d, cx - k, cy - r + k + d, black);
                    line(b, cx, cy - r + d, cx + k, cy - r + k + d, black);
                }
            if (flags & down_mark)
                for (int d = 0; d <= 1; d++) {
                    line(b, cx, cy + r - d, cx - k, cy + r - k - d, black);
                    line(b, cx, cy + r - d, cx + k, cy + r - k - d, black);
                }
        }
}

// Drawn last, over everything else. Link code 2 draws a green door line and code 3 a red one. Code
// 4 draws a three-pixel white wall, and other codes draw nothing.
void automap_model::layer_links(vorn_bitmap& b) const {
    const int h = c / 2;
    // Between rooms above and below: cells with x odd, y even.
    for (int y = 0; y < grid_side; y += 2)
        for (int i = 1; i < grid_side; i += 2) {
            const int code = link(i, y);
            const int x0 = i * c, yb = y * c + h;
            if (code == 2 || code == 3) {
                line(b, x0 + 1, yb + 1, x0 + c, yb + 1, code == 2 ? door_green : door_red);
            } else if (code == 4) {
                line(b, x0 + 1, yb, x0 + c, yb, white);
                line(b, x0, yb + 1, x0 + c + 1, yb + 1, white);
                line(b, x0 + 1, yb + 2, x0 + c, yb + 2, white);
            }
        }
    // Between rooms left and right: cells with x even, y odd.
    for (int j = 1; j < grid_side; j += 2)
        for (int x = 0; x < grid_side; x += 2) {
            const int code = link(x, j);
            const int y0 = j * c, xb = x * c + h;
            if (code == 2 || code == 3) {
                line(b, xb + 1, y0 + 1, xb + 1, y0 + c, code == 2 ? door_green : door_red);
            } else if (code == 4) {
                line(b, xb, y0 + 1, xb, y0 + c, white);
                line(b, xb + 1, y0, xb + 1, y0 + c + 1, white);
                line(b, xb + 2, y0 + 1, xb + 2, y0 + c, white);
            }
        }
}

// While a zoom counter runs, only a square outline is shown, three pixels thick with half-size
// counter * c. With c = 9, counter 9 reaches 81 pixels from the centre. Otherwise the picture is
// centred, shifted by the slide, and the player marker is drawn over it.
void automap_model::render(vorn_bitmap& b) const {
    const int s = renderer_side();
    if (!logged_in()) {
        b.Clear(&black);
        return;
    }
    if (counter != 0) {
        b.Clear(&black);
        for (int i = 0; i <= 2; i++) {
            const int a = s / 2 - counter * c + i, e = s / 2 + counter * c - i;
            line(b, a, a, e, a, white);
            line(b, a, a, a, e, white);
            line(b, a, e, e + 1, e, white);
            line(b, e, a, e, e + 1, white);
        }
        return;
    }
    // Subtracting slide places the picture opposite to the pending offset, so it moves back to
    // centre as slide shrinks.
    b.DrawBitmap(picture(), s / 2 - 23 * c / 2 - slide[0] - 1, s / 2 - 23 * c / 2 - slide[1] - 1);

    // The player's marker, in the inverse of the room's color where there is a room.
    vorn_color marker = white;
    if (room_present(centre, centre)) {
        const vorn_color m = colors_of(at(centre, centre).terrain).main;
        // Each channel becomes 255 when below 176 and 0 otherwise, so main (0, 192, 0) gives a
        // (255, 0, 255) marker.
        marker = {m.red < 176 ? 255 : 0, m.green < 176 ? 255 : 0, m.blue < 176 ? 255 : 0};
    }
    const int m = s / 2, h = c / 2;
    // A diamond drawn at radii h and h - 1 makes the marker two pixels thick.
    for (int r : {h, h - 1}) {
        line(b, m, m - r, m + r, m, marker);
        line(b, m + r, m, m, m + r, marker);
        line(b, m, m + r, m - r, m, marker);
        line(b, m - r, m, m, m - r, marker);
    }
    if (compass_shown)
        draw_compass(b);
}

void automap_model::draw_compass(vorn_bitmap& b) const {
    const int s = renderer_side();
    // The four main arrows sit at 41% of the side from the centre. D is about R / sqrt(2), so the
    // diagonal arrows lie on the same circle. Up and down sit in the right-hand corners. Each code
    // passed below is that arrow's index in compass_codes.
    const int R = s * 41 / 100, D = R * 71 / 100, t = s * 20 / 250, u = s / 10, l = s * 92 / 100;
    draw_compass_item(b, s / 2, s / 2 - R, 0, t, 7, "N");
    draw_compass_item(b, s / 2, s / 2 + R, 180, t, 3, "S");
    draw_compass_item(b, s / 2 + R, s / 2, 90, t, 1, "E");
    draw_compass_item(b, s / 2 - R, s / 2, 270, t, 5, "W");
    draw_compass_item(b, l, l, 180, t, 9, "D");
    draw_compass_item(b, l, s * 8 / 100, 0, t, 10, "U");
    draw_compass_item(b, s / 2 - D, s / 2 - D, -45, u, 6, "NW");
    draw_compass_item(b, s / 2 + D, s / 2 - D, 45, u, 8, "NE");
    draw_compass_item(b, s / 2 - D, s / 2 + D, -135, u, 4, "SW");
    draw_compass_item(b, s / 2 + D, s / 2 + D, 135, u, 2, "SE");
}

// An arrow without hover and without exit is grey. An exit without hover is white on dark green, a
// hovered exit is bright green, and hover without an exit shows a reddish fill.
void automap_model::draw_compass_item(vorn_bitmap& b, int x, int y, int angle, int size, int code,
                                      const char* label) const {
    const bool is_hovered = hovered == code;
    const bool exit = (exits & compass_codes[code].exit_bit) != 0;
    vorn_color outline, fill, text;
    if (!is_hovered && !exit)
        outline = {96, 96, 96}, fill = {32, 32, 32}, text = {96, 96, 96};
    else if (!is_hovered)
        outline = white, fill = {32, 64, 32}, text = white;
    else if (exit)
        outline = white, fill = {64, 160, 64}, text = white;
    else
        outline = {128, 128, 128}, fill = {64, 32, 32}, text = white;

    // The arrow: its tip up at angle 0, turning clockwise.
    const int q = size / 4;
    const double theta = angle * M_PI / 180.0;
    const auto nearest = [](double v) { return (int)std::floor(v + 0.5); };
    // (ax, ay) points along the angle and (bx, by) across it, each of length q and rounded before
    // scaling. At angle 0 they are (q, 0) and (0, q), so point 0, at (0, -4q), is the tip at the
    // top.
    const int ax = nearest(q * std::cos(theta)), ay = nearest(q * std::sin(theta));
    const int bx = nearest(-q * std::sin(theta)), by = nearest(q * std::cos(theta));
    const vorn_point points[7] = {{-4 * bx, -4 * by},
                                  {4 * ax, 4 * ay},
                                  {2 * ax, 2 * ay},
                                  {2 * ax + 3 * bx, 2 * ay + 3 * by},
                                  {-2 * ax + 3 * bx, -2 * ay + 3 * by},
                                  {-2 * ax, -2 * ay},
                                  {-4 * ax, -4 * ay}};
    // Drawing every edge offset to each of the eight neighbouring pixels in black, before filling,
    // leaves a one-pixel black halo around the arrow.
    static constexpr int shifts[8][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1},
                                         {1, 0}, {-1, 0}, {0, 1},  {0, -1}};
    for (int e = 0; e < 7; e++) {
        const vorn_point& p0 = points[e];
        const vorn_point& p1 = points[(e + 1) % 7];
        for (const auto& d : shifts)
            line(b, x + p0.x + d[0], y + p0.y + d[1], x + p1.x + d[0], y + p1.y + d[1], black);
    }
    b.DrawPolygon(7, points, x, y, &outline, &fill);

    int wd = 0, ht = 0;
    // Labels are centred by the extent of "W" or "NW", so all labels of one length share the same
    // offset.
    font.GetTextExtent(strlen(label) == 1 ? "W" : "NW", &wd, &ht);
    b.DrawTextTransparent(font, label, x - wd / 2, y - ht / 2, &text);
}

// The bottom-right corner gives 9 (down) and the top-right gives 10 (up). A square of c + 1 pixels
// around the centre gives 0. Elsewhere the angle picks one of eight 45-degree sectors: angle 100
// gives (122) / 45 = 2, code 3, "south". Sector 8 wraps to code 1.
int automap_model::compass_hit(int x, int y) const {
    const int s = renderer_side();
    if (x >= s * 84 / 100) {
        if (y >= s * 84 / 100)
            return 9;
        if (y <= s * 16 / 100)
            return 10;
    }
    const int dx = x - s / 2, dy = y - s / 2;
    if (dx >= -c - 1 && dx <= c + 1 && dy >= -c - 1 && dy <= c + 1)
        return 0;
    const int sector = (angle_degrees(dx, dy) + 22) / 45;
    return sector <= 7 ? sector + 1 : 1;
}

// Returns the command word for a click on an arrow, and null otherwise. Enter and leave switch the
// compass on and off, and other pointer events repaint only when the hovered arrow changes.
const char* automap_model::mouse(pointer event, int x, int y) {
    if (!logged_in())
        return nullptr;
    const int code = compass_hit(x, y);
    switch (event) {
    case pointer::enter:
    case pointer::leave:
        compass_shown = event == pointer::enter;
        hovered = code;
        if (repaint)
            repaint();
        return nullptr;
    case pointer::left_down:
        return code != 0 ? compass_codes[code].word : nullptr;
    case pointer::other:
        if (code != hovered) {
            hovered = code;
            if (repaint)
                repaint();
        }
        return nullptr;
    }
    return nullptr;
}

// Redraws the 20-pixel title bar and the frame. "Map" and "Combat!" are centred by the width of
// "Combat!", the area name starts at x = 4, and the four corner pixels are set black.
void automap_model::render_display(vorn_bitmap& b, int flash_steps, const vorn_color& frame) const {
    const int W = b.width(), H = b.height();
    b.DrawFilledRectangle(1, 1, W - 2, 20, &black);
    int cw = 0, ch = 0;
    title_font.GetTextExtent("Combat!", &cw, &ch);
    const int y = (20 - ch) / 2 + 1;
    const int x = std::max(5, W / 2 - cw / 2);
    if (!logged_in()) {
        b.DrawTextTransparent(title_font, "  Map  ", x, y, &white);
    } else if (combat) {
        const vorn_color pink{255, 128, 128};
        b.DrawTextTransparent(title_font, "Combat!", x, y, &pink);
    } else {
        b.DrawTextTransparent(title_font, area.c_str(), 4, y, &white);
    }
    // While flashing, odd step counts give a white edge and even ones black; with no flash left
    // the given frame color is used.
    const vorn_color& edge = flash_steps > 0 ? ((flash_steps & 1) ? white : black) : frame;
    line(b, 0, 0, W - 1, 0, edge);
    line(b, 0, 0, 0, H - 1, edge);
    line(b, 0, H - 1, W - 1, H - 1, edge);
    line(b, W - 1, 0, W - 1, H - 1, edge);
    line(b, 0, title_height, W - 1, title_height, edge);
    for (int cx : {0, W - 1})
        for (int cy : {0, H - 1})
            b.SetPixel(cx, cy, &black);
}

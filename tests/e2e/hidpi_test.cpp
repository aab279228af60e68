// The program on a screen of two device pixels per pixel (GDK_SCALE=2 on a 2560 x 1600 screen)
// beside the same session at scale 1 on a 1280 x 800 one: the window and every panel are twice
// as large in device pixels, the text is drawn from the font at twice its size (rows twice as
// tall, as sharp as at scale 1, where a smoothed stretch would halve its edges), and clicks at
// the same pixels reach the same buttons and map arrows.
#include "tests/e2e/play_support.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>

using namespace test_support;

namespace {

constexpr int window_timeout_ms = 20000;
constexpr int screen_timeout_ms = 8000;
constexpr int line_timeout_ms = 5000;
// The game clock stands still at noon, so the sky is the same in every run.
constexpr const char* noon = "720";

// Places in the client area at scale 1 (pixels below the menu bar) that the test clicks: the
// three hint buttons of the first room (97 wide, two pixels from the right edge, 33 apart), and
// the north and east arrows of the map's compass (a new character's map, cell size 11, docked
// at the bottom left).
constexpr int hint_width = 97;
constexpr int cell = 11;
constexpr int renderer_side = 18 * cell + 3;
constexpr int map_panel_height = renderer_side + 23;

struct point {
    int x, y;
};

std::vector<point> click_places(int width, int height) {
    std::vector<point> places;
    for (int n = 0; n < 3; n++)
        places.push_back({width - 2 - hint_width / 2, 2 + 16 + 13 + 33 * n});
    const int map_x = 3, map_y = height - map_panel_height - 2 + 22;
    const int middle = renderer_side / 2, reach = renderer_side * 41 / 100;
    places.push_back({map_x + middle, map_y + middle - reach});
    places.push_back({map_x + middle + reach, map_y + middle});
    return places;
}

// What a run shows and what its clicks sent.
struct session {
    screenshot window; // the whole window, device pixels
    screenshot client; // below the menu bar
    std::vector<std::string> clicked;
};

// Plays the fixed session at this scale: takes the screenshot once the window held still for a
// second, then clicks the places (scaled) one by one, each after the last one's line arrived.
session play(int scale) {
    session out;
    xvfb_server x(scale == 1 ? "1280x800x24" : "2560x1600x24");
    EXPECT_TRUE(x.ok());
    temp_dir dir, home;
    const std::string record = dir.path() + "/received.txt";
    // The caret of the toolkit's own text fields must not blink between two screenshots.
    const std::string gtk = home.path() + "/.config/gtk-3.0";
    EXPECT_EQ(mkdir((home.path() + "/.config").c_str(), 0700), 0);
    EXPECT_EQ(mkdir(gtk.c_str(), 0700), 0);
    write_file(gtk + "/settings.ini",
               "[Settings]\ngtk-cursor-blink = false\ngtk-enable-animations = false\n");
    simulator sim(record, {"--scenario", "autologin", "--name", "Tester", "--minute", noon});
    EXPECT_TRUE(sim.ready);
    kestrel_run k(x, {},
                  {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path() + "/.config",
                   "GDK_SCALE=" + std::to_string(scale)});
    const window_info w = k.wait_for_window("Mire Vale - Player Tester", window_timeout_ms);
    EXPECT_TRUE(w.found);
    if (!w.found)
        return out;
    x_keyboard keys(x, w.id);
    keys.park_pointer(1280 * scale, 800 * scale);

    screenshot last;
    auto still_since = std::chrono::steady_clock::now();
    const bool settled = wait_until(
        [&] {
            const screenshot now = grab_window(x.display_name(), w.id);
            const auto t = std::chrono::steady_clock::now();
            if (!now.ok() || now.pixels != last.pixels || now.width != last.width) {
                last = now;
                still_since = t;
                return false;
            }
            return t - still_since >= std::chrono::seconds(1);
        },
        screen_timeout_ms);
    EXPECT_TRUE(settled) << "the window never held still at scale " << scale;
    out.window = last;
    out.client = below_menu_bar(last);
    const int top = last.height - out.client.height;

    const size_t before = typed_lines(record).size();
    size_t sent = before;
    for (const point& p : click_places(out.client.width / scale, out.client.height / scale)) {
        EXPECT_TRUE(keys.click(p.x * scale, top + p.y * scale));
        wait_until([&] { return typed_lines(record).size() > sent; }, line_timeout_ms);
        sent = typed_lines(record).size();
        keys.park_pointer(1280 * scale, 800 * scale);
    }
    const std::vector<std::string> all = typed_lines(record);
    out.clicked.assign(all.begin() + (long)std::min(before, all.size()), all.end());
    return out;
}

struct extent {
    long long count = 0;
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
};

std::map<uint32_t, extent> color_extents(const screenshot& s) {
    std::map<uint32_t, extent> out;
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++) {
            extent& e = out[s.at(x, y)];
            e.count++;
            e.x0 = std::min(e.x0, x);
            e.y0 = std::min(e.y0, y);
            e.x1 = std::max(e.x1, x);
            e.y1 = std::max(e.y1, y);
        }
    return out;
}

int brightness(uint32_t p) {
    return (int)(((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000;
}

// The mean of the steepest 2% of the brightness steps between neighbours along the rows of area
// (flat runs left out): the edges of the glyphs.
double steepest_steps(const screenshot& s, const rect& area) {
    std::vector<int> steps;
    for (int y = area.y; y < area.y + area.height; y++)
        for (int x = area.x; x + 1 < area.x + area.width; x++) {
            const int step = std::abs(brightness(s.at(x + 1, y)) - brightness(s.at(x, y)));
            if (step > 0)
                steps.push_back(step);
        }
    if (steps.empty())
        return 0;
    std::sort(steps.begin(), steps.end(), std::greater<int>());
    const size_t n = std::max<size_t>(1, steps.size() / 50);
    double sum = 0;
    for (size_t i = 0; i < n; i++)
        sum += steps[i];
    return sum / (double)n;
}

// The rows of area that hold ink (a pixel clearly brighter than the black background), the
// faint edges of glyphs included: which edge rows a stricter threshold keeps depends on where the
// font's strokes fall between pixel rows, at one scale but not at the other.
constexpr int ink_brightness = 32;
std::set<int> ink_rows(const screenshot& s, const rect& area) {
    std::set<int> rows;
    for (int y = area.y; y < area.y + area.height; y++)
        for (int x = area.x; x < area.x + area.width; x++)
            if (brightness(s.at(x, y)) > ink_brightness) {
                rows.insert(y - area.y);
                break;
            }
    return rows;
}

rect doubled(const rect& r) {
    return {r.x * 2, r.y * 2, r.width * 2, r.height * 2};
}

TEST(HighResolution, ScaleTwoDrawsTwiceTheDevicePixelsSharplyAndClicksTheSamePlaces) {
    const session one = play(1);
    const session two = play(2);
    ASSERT_TRUE(one.client.ok());
    ASSERT_TRUE(two.client.ok());

    // The window and its client area, in device pixels.
    EXPECT_EQ(two.window.width, 2 * one.window.width);
    EXPECT_EQ(two.window.height, 2 * one.window.height);
    ASSERT_EQ(two.client.width, 2 * one.client.width);
    ASSERT_EQ(two.client.height, 2 * one.client.height);

    // Every panel at twice its place: each color drawn as flat pixels (frames, bars, buttons,
    // sky, map, background pattern, logo) covers four times the pixels at scale 2, and its
    // extent is the scale-1 extent doubled. Text colors, made anew from the font, take no part.
    const std::map<uint32_t, extent> a = color_extents(one.client), b = color_extents(two.client);
    int flat_colors = 0;
    for (const auto& [color, e] : a) {
        const auto it = b.find(color);
        if (e.count < 40 || it == b.end() || it->second.count != 4 * e.count)
            continue;
        flat_colors++;
        const extent& f = it->second;
        EXPECT_EQ(f.x0, 2 * e.x0) << std::hex << color;
        EXPECT_EQ(f.y0, 2 * e.y0) << std::hex << color;
        EXPECT_EQ(f.x1, 2 * e.x1 + 1) << std::hex << color;
        EXPECT_EQ(f.y1, 2 * e.y1 + 1) << std::hex << color;
    }
    EXPECT_GE(flat_colors, 12) << "too few panels drawn as pixel blocks at scale 2";

    // The main text: its frame at scale 1, twice that at scale 2.
    const text_frame frame = find_text_frame(one.client);
    ASSERT_NE(frame.state, frame_state::not_found);
    const rect text1 = frame.text, text2 = doubled(frame.text);
    // Glyph rows: the rows with ink are those of scale 1 doubled, and the text as tall again.
    // (The font at twice its size is its own rasterisation, not a copy: its ascent rounds on its
    // own, so a line's ink may sit a device row or two off the doubled rows of scale 1, in
    // Noto Sans Mono two rows higher for every line.)
    const std::set<int> rows1 = ink_rows(one.client, text1), rows2 = ink_rows(two.client, text2);
    ASSERT_GE(rows1.size(), 40u) << "no text on screen";
    ASSERT_FALSE(rows2.empty());
    size_t matched = 0;
    for (int y : rows1)
        matched += rows2.lower_bound(2 * y - 2) != rows2.upper_bound(2 * y + 3);
    EXPECT_GE(matched * 10, rows1.size() * 9);
    EXPECT_NEAR(*rows2.rbegin() - *rows2.begin(), 2 * (*rows1.rbegin() - *rows1.begin()), 8);
    EXPECT_GE(rows2.size() * 10, rows1.size() * 18);
    EXPECT_LE(rows2.size() * 10, rows1.size() * 24);
    // Sharp: the glyph edges step as steeply as at scale 1.
    const double sharp1 = steepest_steps(one.client, text1);
    const double sharp2 = steepest_steps(two.client, text2);
    EXPECT_GT(sharp1, 100);
    EXPECT_GE(sharp2, 0.85 * sharp1) << "scale 1: " << sharp1 << ", scale 2: " << sharp2;

    // The same clicks, at the same pixels, sent the same lines.
    EXPECT_EQ(one.clicked.size(), click_places(0, 0).size()) << joined(one.clicked);
    EXPECT_EQ(joined(two.clicked), joined(one.clicked));
}

} // namespace

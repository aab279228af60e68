// The health, mana, movement, experience and enemy bars: parsing "hp", "xpp" and "enemyhp",
// the column layout with its four label levels, and the picture.
#include "panels/status/status_display_model.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

// With no flash steps the edges are drawn as edge_flags asks, with no color given. While flashing,
// the top edge is always added, white on odd steps and black on even ones, so counting flash_steps
// down makes it blink.
void draw_status_edges(vorn_bitmap& target, int width, int height, int edge_flags,
                       int flash_steps) {
    if (flash_steps <= 0) {
        target.DrawEdges(width, height, edge_flags, nullptr);
        return;
    }
    target.DrawEdges(width, height, edge_flags | edge_top,
                     (flash_steps & 1) ? &color_white : &color_black);
}

// Skips blanks and reads one decimal word, clamped to the int range. It returns false only when
// the text is used up, leaving *text at its end. A word without digits still counts and reads 0,
// because strtol's end is not checked. The pointer moves past the whole word, so "12ab 7" reads 12
// and then 7.
bool next_status_number(const char** text, int* value) {
    const char* p = *text;
    while (*p && isspace((unsigned char)*p))
        p++;
    if (!*p) {
        *text = p;
        return false;
    }
    const long v = strtol(p, nullptr, 10);
    *value = (int)std::clamp<long>(v, INT_MIN, INT_MAX);
    while (*p && !isspace((unsigned char)*p))
        p++;
    *text = p;
    return true;
}

namespace {

constexpr int column_margin = 10;
constexpr int level3_min_bar = 15;

struct bar_colors {
    vorn_color fill, edge;
};
// hp, mana, move, enemy.
constexpr bar_colors vital_colors[3] = {
    {{128, 0, 0}, {255, 32, 32}},
    {{0, 64, 160}, {64, 96, 255}},
    {{160, 160, 0}, {255, 255, 64}},
};
constexpr bar_colors enemy_colors{{128, 64, 32}, {255, 128, 64}};

// Label templates by level: hp, mana, move, experience.
constexpr const char* templates[3][4] = {
    {" hp:0000/0000   ", " mana:0000/0000   ", " move:0000/0000   ", " exp: FULL "},
    {" hp:0000/0000 ", " mn:0000/0000 ", " mv:0000/0000 ", " xp: FULL"},
    {" hp:0000  ", " mn:0000  ", " mv:0000  ", " xp: FULL"},
};
// Number formats by level: hp, mana, move.
constexpr const char* formats[3][3] = {
    {" hp:%4d/%d", " mana:%4d/%d", " move:%4d/%d"},
    {" hp:%4d/%d", " mn:%4d/%d", " mv:%4d/%d"},
    {" hp:%4d", " mn:%4d", " mv:%4d"},
};

int text_width(const glyph_table& font, const char* text) {
    int w = 0, h = 0;
    font.GetTextExtent(text, &w, &h);
    return w;
}

int text_height(const glyph_table& font, const char* text) {
    int w = 0, h = 0;
    font.GetTextExtent(text, &w, &h);
    return h;
}

// A fill of part / whole of the bar's length t, within 0 .. t whatever the numbers.
int fill_length(int t, int64_t part, int64_t whole) {
    // A whole of zero or less counts as 1, and the result is clamped to 0 .. t. With t=100:
    // 250/1000 gives 25, 1200/1000 gives 100, and the reset value -1/1 gives 0.
    if (whole <= 0)
        whole = 1;
    return (int)std::clamp<int64_t>((int64_t)t * part / whole, 0, std::max(t, 0));
}

// The empty track: two posts and the middle line.
void draw_track(vorn_bitmap& b, int x, int y, int width, int height) {
    // The posts stand at x and x+width+1 and span height+2 rows, so the fill fits between them.
    // The middle line is at y+1+height/2.
    b.DrawLine(x, y, x, y + height + 1, &color_white);
    b.DrawLine(x + width + 1, y, x + width + 1, y + height + 1, &color_white);
    b.DrawLine(x, y + 1 + height / 2, x + width, y + 1 + height / 2, &color_white);
}

void draw_bar(vorn_bitmap& b, int x, int y, int width, int height, int length,
              const bar_colors& c) {
    draw_track(b, x, y, width, height);
    if (length <= 0)
        return;
    // The fill spans x+1 .. x+length inside the posts, and its top and bottom rows are recolored
    // with the edge color. When the bar is not full, the two corner pixels at the fill's end are
    // blacked out.
    b.DrawFilledRectangle(x + 1, y + 1, x + length, y + height, &c.fill);
    b.DrawLine(x + 1, y + 1, x + length, y + 1, &c.edge);
    b.DrawLine(x + 1, y + height, x + length, y + height, &c.edge);
    if (length != width) {
        b.SetPixel(x + length, y + 1, &color_black);
        b.SetPixel(x + length, y + height, &color_black);
    }
}

// Both edges are inclusive, so a hit box is width+1 by height+1 pixels.
bool inside(int x, int y, int x0, int y0, int width, int height) {
    return x >= x0 && x <= x0 + width && y >= y0 && y <= y0 + height;
}

} // namespace

status_display_model::status_display_model(const panel_host& host, const glyph_table& font)
    : host(host), font(font) {
    reset();
}

void status_display_model::reset() {
    // Value and maximum pairs for hp, mana and move. -1 over 1 draws an empty bar, and with a
    // maximum of 1 no tick marks are drawn.
    vitals = {-1, 1, -1, 1, -1, 1};
    have_vitals = false;
    percent = -1;
    name = "(no enemy)";
    experience_values.fill(0);
    if (view.show)
        view.show(false);
}

// Only stores the switches; layout reads them, so the columns follow a change only after layout
// runs again.
void status_display_model::set_switches(bool vitals_on, bool experience_on, bool enemy_on) {
    show_vitals = vitals_on;
    show_experience = experience_on;
    show_enemy = enemy_on;
}

void status_display_model::set_vitals(const char* data) {
    const char* p = data ? data : "";
    // The numbers are read into a copy, so the change test compares a complete new set with the
    // old one.
    std::array<int, 6> read = vitals;
    for (int& v : read) {
        if (!next_status_number(&p, &v)) {
            // The numbers read so far stay; the picture waits for a complete set.
            std::copy(read.begin(), read.end(), vitals.begin());
            return;
        }
    }
    const bool changed = read != vitals;
    vitals = read;
    have_vitals = true;
    if (changed)
        request_repaint();
}

void status_display_model::set_experience(const char* data) {
    const char* p = data ? data : "";
    bool changed = false;
    // Missing numbers become 0.
    for (int& old : experience_values) {
        int v = 0;
        if (!next_status_number(&p, &v))
            v = 0;
        if (v != old)
            changed = true;
        old = v;
    }
    // Largest first: slot 0 gives the percentage text, and render draws the bars in this order and
    // stops at the first zero. Smaller bars therefore land on top and stay visible.
    std::sort(experience_values.begin(), experience_values.end(), std::greater<int>());
    if (changed && setting_on(setting::exp_display))
        request_repaint();
}

void status_display_model::set_enemy(const char* data) {
    const char* p = data ? data : "";
    // An empty payload clears the enemy. With the enemy bar setting off, the enemy column is
    // switched off instead of repainted.
    if (!*p) {
        percent = -1;
        name = "(no enemy)";
        if (setting_on(setting::enemy_hpbar_enable))
            request_repaint();
        else
            show_enemy = false;
        return;
    }
    const int old_percent = percent;
    // The first word is the percent; a word without digits reads 0.
    percent = (int)std::clamp<long>(strtol(p, nullptr, 10), INT_MIN, INT_MAX);
    // The name is the rest of the payload from the second word.
    while (*p && isspace((unsigned char)*p))
        p++;
    while (*p && !isspace((unsigned char)*p))
        p++;
    while (*p && isspace((unsigned char)*p))
        p++;
    // A percent with no name after it is stored, but nothing is repainted or shown.
    if (!*p)
        return;
    const std::string new_name(p, std::min(strlen(p), (size_t)max_name_chars));
    if (new_name != name) {
        name = new_name;
        request_repaint();
    } else if (percent != old_percent) {
        request_repaint();
    }
    // The panel shows whenever any one of the three bar settings is on, even if nothing changed.
    if (view.show)
        view.show(setting_on(setting::enemy_hpbar_enable) || setting_on(setting::hpbar_enable) ||
                  setting_on(setting::exp_display));
}

void status_display_model::layout(int W, int H) {
    // Four columns only with no enemy and both vitals and experience. With the enemy shown,
    // experience moves to the top row at the move column.
    const bool four_columns = !show_enemy && show_vitals && show_experience;
    const bool experience_alone = !show_enemy && !show_vitals && show_experience;

    int text_h = text_height(font, templates[0][0]);
    if (experience_alone) {
        text_h = text_height(font, " exp:FULL ");
        lay.experience_x = column_margin;
        lay.bar_width = 2 * W / 3;
    } else {
        const int n = four_columns ? 4 : 3;
        bool accepted = false;
        // Tries each label level from longest to numbers only, and the first one that leaves wide
        // enough bars wins.
        for (int level = long_labels; level <= numbers_only && !accepted; level++) {
            int w[4];
            int sum = 0;
            for (int i = 0; i < 4; i++) {
                w[i] = text_width(font, templates[level][i]);
                if (i < 3 || four_columns)
                    sum += w[i];
            }
            // Bar width is what remains after the labels and 20 pixels of margin, split over the
            // columns. Example: W=800, three columns whose labels sum to 420 gives
            // t=(800-420-20)/3=120, more than 800/7=114, so it is accepted. Each bar's label
            // follows it, and the next column starts after that label.
            const int t = (W - sum - 20) / n;
            if (four_columns ? t > W / 10 : t > W / 7) {
                accepted = true;
                lay.level = level;
                lay.bar_width = t;
                lay.hp_x = column_margin;
                lay.mana_x = column_margin + t + w[0];
                lay.move_x = lay.mana_x + t + w[1];
                lay.experience_x = four_columns ? lay.move_x + t + w[2] : lay.move_x;
            }
        }
        if (!accepted) {
            // No level fits, so the bars are drawn without text. Each bar takes (W-50)/n but at
            // least 15 pixels, with 10-pixel gaps. Example: W=200, n=3 gives t=50, with mana at 70
            // and move at 130.
            const int t = std::max((W - 50) / n, level3_min_bar);
            lay.level = no_text;
            lay.bar_width = t;
            lay.hp_x = column_margin;
            lay.mana_x = t + 20;
            lay.move_x = 2 * t + 30;
            lay.experience_x = four_columns ? 3 * t + 40 : lay.move_x;
        }
    }

    // Two rows, with the enemy and experience on top: each bar is H/4 high, starts H/8 into its
    // half, and its text is centered in that half. Example: H=40 puts bars 10 high at y 5 and 25.
    if (show_vitals && show_enemy) {
        lay.bar_height = H / 4;
        lay.top_bar_y = H / 8;
        lay.bar_y = H / 8 + H / 2;
        lay.top_text_y = (H / 2 - text_h) / 2;
        lay.text_y = lay.top_text_y + H / 2;
    } else {
        lay.bar_height = H / 2;
        // One row: the top and bottom row values are equal, so top-row items share the single row.
        lay.bar_y = lay.top_bar_y = H / 4;
        lay.text_y = lay.top_text_y = (H - text_h) / 2;
    }
}

// Fills value/maximum of the bar, then puts a tick at each 100 of the maximum, up to
// max_tick_marks. A tick not yet reached is a three-pixel white line across the middle. A reached
// tick is two pixels above and below the track. Example: maximum 350, t=70, value 250 gives ticks
// at x+20 and x+40 (reached) and x+60 (not reached).
void status_display_model::draw_vital(vorn_bitmap& b, int x, int value, int maximum,
                                      int which) const {
    const int t = lay.bar_width;
    const bar_colors& c = vital_colors[which];
    draw_bar(b, x - 1, lay.bar_y - 1, t, lay.bar_height, fill_length(t, value, maximum), c);
    // Without a positive maximum there are no ticks, which also keeps the division below from
    // dividing by zero.
    if (maximum <= 0)
        return;
    const int middle = lay.bar_y + lay.bar_height / 2;
    // Marks only move right and turn from "reached" to "not reached" once, so a mark drawn just
    // like the one before it (the same column and kind) changes nothing and is skipped.
    int last_x = INT_MIN;
    bool last_above = false;
    int marks = 0;
    for (int64_t k = 100; k < maximum && marks < max_tick_marks; k += 100, marks++) {
        const int tx = (int)(k * t / maximum) + x;
        const bool above = k > value;
        if (tx == last_x && above == last_above)
            continue;
        last_x = tx;
        last_above = above;
        if (above) {
            b.DrawLine(tx, middle + 1, tx, middle - 1, &color_white);
        } else {
            b.SetPixel(tx, lay.bar_y - 1, &c.edge);
            b.SetPixel(tx, lay.bar_y + lay.bar_height + 1, &c.fill);
        }
    }
}

void status_display_model::render(vorn_bitmap& b, int flash_steps) const {
    b.Clear(&color_black);
    const int W = b.width(), H = b.height();
    if (edge_flags != 0)
        draw_status_edges(b, W, H, edge_flags, flash_steps);

    const int t = lay.bar_width;
    const int columns[3] = {lay.hp_x, lay.mana_x, lay.move_x};
    char text[64];
    // At the no_text level no labels are drawn. Each label starts one pixel past its bar's right
    // end.
    if (lay.level <= numbers_only) {
        if (show_vitals) {
            for (int i = 0; i < 3; i++) {
                snprintf(text, sizeof text, formats[lay.level][i], vitals[2 * i],
                         vitals[2 * i + 1]);
                b.DrawTextTransparent(font, text, columns[i] + t + 1, lay.text_y, &color_white);
            }
        }
        if (show_experience) {
            // Slot 0 is in thousandths, so 537 shows 53% and 1000 or more shows FULL. A negative
            // value shows 0%.
            const int shown = std::max(experience_values[0] / 10, 0);
            const char* word = lay.level == long_labels ? "exp" : "xp";
            if (shown >= 100)
                snprintf(text, sizeof text, " %s: FULL", word);
            else
                snprintf(text, sizeof text, " %s: %d%%", word, shown);
            // With the enemy shown, the experience label shares the top row.
            b.DrawTextTransparent(font, text, lay.experience_x + t + 1,
                                  show_enemy ? lay.top_text_y : lay.text_y, &color_white);
        }
    }
    if (show_enemy) {
        const std::string label = " " + name;
        b.DrawTextTransparent(font, label.c_str(), lay.hp_x + t + 1, lay.top_text_y, &color_white);
    }

    if (show_vitals) {
        for (int i = 0; i < 3; i++)
            draw_vital(b, columns[i], vitals[2 * i], vitals[2 * i + 1], i);
    }
    if (show_enemy) {
        // A percent outside 0 .. 100 is clamped to an empty or full bar.
        draw_bar(b, lay.hp_x - 1, lay.top_bar_y - 1, t, lay.bar_height,
                 fill_length(t, percent, 100), enemy_colors);
    }
    if (show_experience) {
        draw_track(b, lay.experience_x - 1, lay.top_bar_y - 1, t, lay.bar_height);
        // Each further slot is a brighter magenta, capped at 192 for the fill and 255 for the
        // edges, and is drawn over the ones before it. Example: t=100 with slots 800 and 300 gives
        // an 80-pixel bar with fill 48, then a 30-pixel bar with fill 80 drawn over its left end.
        for (int i = 0; i < experience_slots && experience_values[i] != 0; i++) {
            const int length = std::min<int64_t>(t, (int64_t)experience_values[i] * t / 1000);
            if (length <= 0)
                continue;
            const int s = std::min(48 + 32 * i, 192);
            const int e = std::min(s + 96, 255);
            const vorn_color fill{s, 0, s}, edge{e, 0, e};
            const int x0 = lay.experience_x, x1 = lay.experience_x + length - 1;
            const int y0 = lay.top_bar_y, y1 = lay.top_bar_y + lay.bar_height - 1;
            b.DrawFilledRectangle(x0, y0, x1, y1, &fill);
            b.DrawLine(x0, y0, x1, y0, &edge);
            b.DrawLine(x0, y1, x1, y1, &edge);
        }
    }
}

// The hit boxes are the bars' boxes with inclusive edges. The first match wins, with the vital
// bars tested before the top-row bars.
const char* status_display_model::tool_tip_at(int x, int y) const {
    const int t = lay.bar_width, h = lay.bar_height;
    if (show_vitals) {
        if (inside(x, y, lay.hp_x, lay.bar_y, t, h))
            return "Your current health.";
        if (inside(x, y, lay.mana_x, lay.bar_y, t, h))
            return "Your current mana.";
        if (inside(x, y, lay.move_x, lay.bar_y, t, h))
            return "Your current movement.";
    }
    if (show_enemy && inside(x, y, lay.hp_x, lay.top_bar_y, t, h))
        return "Your current enemy's health.";
    if (show_experience && inside(x, y, lay.experience_x, lay.top_bar_y, t, h))
        return "Your accumulated experience towards your next level.";
    return nullptr;
}

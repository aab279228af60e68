// The group display's model: parsing "group" into members, the panel's height and the picture of
// rows, bars and the separator.
#include "panels/group/group_model.h"

#include "util/args.h"
#include "util/debug_log.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int value_count = 6;

constexpr vorn_color hp_fill{160, 0, 0}, hp_edge{255, 64, 128};
constexpr vorn_color mana_fill{0, 64, 160}, mana_edge{64, 128, 255};
constexpr vorn_color move_fill{192, 192, 0}, move_edge{255, 255, 128};
constexpr vorn_color framed_track{128, 128, 128}, plain_track{64, 64, 64};

// A member's line ends at a line feed or at the end of the payload; its words are separated by
// spaces and tabs only, so a line that runs out of words never borrows them from the next.
bool is_line_end(char c) {
    return c == 0 || c == '\n';
}
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
// What ends a marked name.
bool ends_marked_name(char c) {
    return c == 0 || c == '\n' || c == '\r';
}

// The start of the word after the one at p, or the line's end.
const char* next_word(const char* p) {
    while (!is_line_end(*p) && !is_blank(*p))
        p++;
    while (is_blank(*p))
        p++;
    return p;
}

// The number of lines from p to the end of the text (a last line without its line feed counts).
int count_lines(const char* p) {
    int n = 0;
    for (; *p; n++) {
        const char* end = strchr(p, '\n');
        if (!end)
            return n + 1;
        p = end + 1;
    }
    return n;
}

int at_least_1(int v) {
    return std::max(v, 1);
}

} // namespace

bool parse_update_line(const char* line, member_status& out) {
    if (!line || is_line_end(*line))
        return false;
    int* const values[value_count] = {&out.hp,       &out.max_hp, &out.mana,
                                      &out.max_mana, &out.move,   &out.max_move};
    const char* p = line;
    for (int i = 0; i < value_count; i++) {
        if (is_line_end(*p) || !arg_to_int(p, values[i])) {
            vorn_log_if(log_warnings,
                        "vorn_group_display::parse_update_line() - bad value at offset %d.\n", i);
            return false;
        }
        p = next_word(p);
    }

    out.kind = member_plain;
    out.name.clear();
    if (is_line_end(*p))
        return true;
    if (*p == '-' || *p == '.') {
        out.kind = *p == '-' ? member_dashed : member_dotted;
        const char* start = ++p;
        // A closing marker just before the end is not part of the name: "-Rex-" is "Rex".
        while (p - start < group_model::max_name_chars && !ends_marked_name(*p) &&
               !((*p == '-' || *p == '.') && ends_marked_name(p[1])))
            p++;
        out.name.assign(start, p - start);
        return true;
    }
    // A plain name keeps everything up to the line feed, a carriage return too.
    size_t n = 0;
    while (n < (size_t)group_model::max_name_chars && !is_line_end(p[n]))
        n++;
    out.name.assign(p, n);
    return true;
}

group_model::group_model(const panel_host& host, const glyph_table& font) : host(host), font(font) {
    list.reserve(max_members);
}

bool group_model::set_group(const char* payload) {
    list.clear();
    member_status m;
    const char* p = payload;
    if (!p || !parse_update_line(p, m)) {
        if (view.show)
            view.show(false);
        return false;
    }
    for (;;) {
        list.push_back(std::move(m));
        p = strchr(p, '\n');
        if (!p || !*++p)
            break;
        if ((int)list.size() == max_members) {
            vorn_log_if(log_warnings,
                        "vorn_group_display::set_group() - %d lines past the first %d members "
                        "dropped.\n",
                        count_lines(p), max_members);
            break;
        }
        // A bad line ends the list; the members before it stay.
        if (!parse_update_line(p, m))
            break;
    }
    const bool changed = fit_height();
    if (view.show)
        view.show(setting_of(setting::group_status_display) != 0);
    if (view.repaint)
        view.repaint();
    return changed;
}

void group_model::reset() {
    list.clear();
    if (view.show)
        view.show(false);
}

int group_model::preferred_height() const {
    if (list.empty())
        return 1;
    int plain = 0, marked = 0;
    for (const member_status& m : list)
        (m.kind == member_plain ? plain : marked)++;
    int h = plain * normal_row + marked * compact_row + plain + marked + 1;
    if (marked > 0)
        h += 6;
    return h;
}

bool group_model::fit_height() {
    if (!view.geometry || !view.set_geometry)
        return false;
    group_rect r = view.geometry();
    const int p = preferred_height();
    // Standing on the bottom of the left column, the list grows upwards.
    if (setting_of(setting::current_layout) == 2)
        r.y = r.y + r.h - p;
    if (p == r.h)
        return false;
    r.h = p;
    view.set_geometry(r);
    return true;
}

void group_model::update_font_metrics() {
    int w = 0, h = 0;
    font.GetTextExtent(measure_text, &w, &h);
    // A font too small for these formulas still gets rows of a pixel.
    compact_row = at_least_1(h - 2);
    normal_row = at_least_1(2 * h - 6);
    fit_height();
    if (view.repaint)
        view.repaint();
}

int member_bar_fill(int value, int maximum, int w) {
    const int64_t whole = maximum < 1 ? 1 : maximum;
    return (int)std::clamp<int64_t>((int64_t)value * w / whole, 0, std::max(w, 0));
}

void draw_member_bar(vorn_bitmap& t, const member_bar& bar) {
    const int x = bar.x, y = bar.y, w = bar.w, h = bar.h;
    const int f = member_bar_fill(bar.value, bar.maximum, w);
    const vorn_color* track = bar.framed ? &framed_track : &plain_track;

    if (bar.framed)
        t.DrawLine(x + 1, y + h / 2 - 1, x + w - 2, y + h / 2 - 1, track);

    // The colored span a..b and its inner end e. Inverted spans show what is missing and are
    // drawn only when they have length; a plain span of length 0 still marks the anchor.
    int a, b, e;
    bool drawn = true;
    if (!bar.right_anchor) {
        if (!bar.inverted) {
            a = x;
            b = x + f - 1;
            e = b;
        } else {
            a = x + f - 1;
            b = x + w - 1;
            drawn = a < b;
            e = a;
        }
    } else {
        if (!bar.inverted) {
            a = x + w - f;
            b = x + w - 1;
            e = a;
        } else {
            a = x;
            b = x + w - f;
            drawn = a < b;
            e = b;
        }
    }
    if (drawn) {
        t.DrawFilledRectangle(a, y + 1, b, y + h - 2, bar.fill);
        t.DrawLine(a, y, b, y, bar.edge);
    }
    t.SetPixel(e, y, &color_black);

    if (bar.framed) {
        const int q = !bar.inverted ? e : (bar.right_anchor ? x : x + w - 1);
        t.SetPixel(q, y + h - 2, &color_black);
        const int c0 = bar.right_anchor ? x : x - 1;
        const int c1 = bar.right_anchor ? x + w : x + w - 1;
        t.DrawLine(c0, y - 1, c0, y + h - 1, track);
        t.DrawLine(c1, y - 1, c1, y + h - 1, track);
        return;
    }
    // An L-shaped track: the post on the side the bar grows from, and the bottom row.
    const int bottom = y + h - 1;
    if (!bar.right_anchor) {
        if (!bar.inverted)
            t.DrawLine(x - 1, y - 1, x - 1, bottom, track);
        else
            t.DrawLine(x + w - 1, y, x + w - 1, bottom, track);
        t.DrawLine(x, bottom, x + w - 2, bottom, track);
    } else {
        if (!bar.inverted) {
            t.DrawLine(x + w, y - 1, x + w, bottom, track);
            t.DrawLine(x + 1, bottom, x + w - 1, bottom, track);
        } else {
            t.DrawLine(x - 1, y, x - 1, bottom, track);
            t.DrawLine(x, bottom, x + w - 1, bottom, track);
        }
    }
}

void group_model::draw_member(const member_status& m, vorn_bitmap& t, int x, int y, int width,
                              int height) const {
    const int display = setting_of(setting::group_status_display);
    const bool inverted = setting_of(setting::group_status_inverted_bars) != 0;
    const bool vertical = display == 1;
    const bool marked = m.kind != member_plain;

    int tw = 0, th = 0;
    font.GetTextExtent(m.name.c_str(), &tw, &th);
    const int length =
        at_least_1(vertical ? (int)((int64_t)(width - 3) * 7 / 16) - 3 : (width - 3) / 3 - 3);

    const int centred = at_least_1(y + (height - th) / 2);
    const int centred_plus_one = at_least_1(y + 1 + (height - th) / 2);
    int nx, ny;
    if (placement == group_in_column) {
        if (marked) {
            nx = length + 6;
            ny = centred;
        } else if (vertical) {
            nx = length + 6;
            ny = centred_plus_one;
        } else {
            nx = 3;
            ny = y;
        }
    } else if (vertical) {
        nx = length + 6;
        ny = centred_plus_one;
    } else if (!marked) {
        nx = width - tw;
        ny = y;
    } else {
        nx = std::max(width - tw, length + 6);
        ny = centred;
    }
    t.DrawTextTransparent(font, m.name.c_str(), nx, ny, &color_white);

    // In the column the bars fill from the left; over the main text from the right.
    const bool right = placement != group_in_column;
    const int bx = x + 3;
    auto bar = [&](const vorn_color& fill, const vorn_color& edge, int value, int maximum,
                   int bar_x, int bar_y, int bar_h, bool framed) {
        draw_member_bar(t, {&fill, &edge, value, maximum, bar_x, bar_y, length, bar_h, right,
                            inverted, framed});
    };
    if (marked) {
        const int b = at_least_1((height - 3) / 2);
        const int y1 = at_least_1(y + 1);
        bar(hp_fill, hp_edge, m.hp, m.max_hp, bx, y1, b, false);
        bar(move_fill, move_edge, m.move, m.max_move, bx, y1 + b + 1, b, false);
    } else if (vertical) {
        const int b = at_least_1((height - 4) / 3);
        const int y1 = at_least_1(y + 2);
        bar(hp_fill, hp_edge, m.hp, m.max_hp, bx, y1, b, false);
        bar(mana_fill, mana_edge, m.mana, m.max_mana, bx, y1 + b + 1, b, false);
        bar(move_fill, move_edge, m.move, m.max_move, bx, y1 + 2 * (b + 1), b, false);
    } else {
        const int b = at_least_1(height / 4);
        const int y1 = at_least_1(y + height - (3 * b) / 2);
        bar(hp_fill, hp_edge, m.hp, m.max_hp, bx, y1, b, true);
        bar(mana_fill, mana_edge, m.mana, m.max_mana, bx + length + 3, y1, b, true);
        bar(move_fill, move_edge, m.move, m.max_move, bx + 2 * (length + 3), y1, b, true);
    }
}

void group_model::render(vorn_bitmap& t, const vorn_color& frame) const {
    t.Clear(&color_black);
    const int W = t.width(), H = t.height();
    int y = 1;
    bool separated = false;
    for (size_t i = 0; i < list.size(); i++) {
        const member_status& m = list[i];
        if (m.kind == member_dashed && !separated) {
            if (i > 0) {
                y += 1;
                t.DrawLine(2, y, W - 3, y, &frame);
            }
            y += 3;
            separated = true;
        }
        const int r = row_height(m);
        draw_member(m, t, 1, y, W - 2, r);
        y += r + 1;
    }
    t.DrawFrame(&frame, W, H);
}

std::string group_model::tool_tip_at(int pointer_y) const {
    int y = 1;
    bool separated = false;
    for (size_t i = 0; i < list.size() && y <= pointer_y; i++) {
        const member_status& m = list[i];
        const int band_top = y;
        // The gap above the separator's first member belongs to that member.
        if (m.kind == member_dashed && !separated) {
            y += i > 0 ? 4 : 3;
            separated = true;
        }
        y += row_height(m) + 1;
        if (pointer_y >= band_top && pointer_y < y) {
            std::string tip = "Status for group member '" + m.name + "'.";
            if (tip.size() > (size_t)max_tool_tip_chars)
                tip.resize(max_tool_tip_chars);
            return tip;
        }
    }
    return {};
}

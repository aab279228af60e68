// Unit tests of painting only what changed: after any sequence of changes the kept picture equals a
// fresh full paint byte for byte, and the rows reported as changed are the only rows that differ.
#include "text/text_painter.h"
#include "text/vorn_text_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr vorn_color magenta{250, 0, 250};

// Glyphs whose ink depends on the character, so that a line whose text changed also paints
// differently. heights: the glyph height of each code, by code % 4; ink on every row, so glyphs
// taller than a line really draw into the next one.
glyph_table make_face(const int (&heights)[4], int width) {
    glyph_table face;
    for (int code = glyph_table::first_code; code <= glyph_table::last_code; code++) {
        const int h = heights[code % 4];
        std::vector<uint8_t> cell((size_t)(width * h));
        for (size_t i = 0; i < cell.size(); i++)
            cell[i] = (uint8_t)((code * 31 + (int)i * 17) % 256);
        face.set_glyph(code, width, h, code == ' ' ? nullptr : cell.data());
    }
    return face;
}

// Every glyph exactly 13 rows: lines tile their bands (and overlap by a row when compact).
const glyph_table& even_face() {
    static const glyph_table face = make_face({13, 13, 13, 13}, 6);
    return face;
}

// Glyphs of 11 to 16 rows: some stay inside a line, some reach two rows into the next.
const glyph_table& ragged_face() {
    static const glyph_table face = make_face({13, 11, 16, 14}, 5);
    return face;
}

// Rows of b that differ from the same rows of a.
std::vector<int> differing_rows(const vorn_bitmap& a, const vorn_bitmap& b) {
    std::vector<int> out;
    const size_t stride = (size_t)a.stride();
    for (int y = 0; y < a.height(); y++)
        if (memcmp(a.data() + (size_t)y * stride, b.data() + (size_t)y * stride, stride) != 0)
            out.push_back(y);
    return out;
}

bool inside(const text_picture_changes& c, int y) {
    for (const text_row_range& r : c.rows)
        if (y >= r.first && y <= r.last)
            return true;
    return false;
}

bool same_color(const vorn_color& a, const vorn_color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool same_changes(const text_picture_changes& a, const text_picture_changes& b) {
    if (a.whole != b.whole || a.scroll_rows != b.scroll_rows || a.rows.size() != b.rows.size())
        return false;
    for (size_t i = 0; i < a.rows.size(); i++)
        if (a.rows[i].first != b.rows[i].first || a.rows[i].last != b.rows[i].last)
            return false;
    return true;
}

// A model, its kept picture and memory, as the text control holds them.
struct pane {
    vorn_text_model model;
    const glyph_table* face = &even_face();
    bool compact = false;
    vorn_bitmap picture;
    text_picture_memory memory;
    text_picture_changes changes;

    pane(int width, int height) : picture(width, height) {
        model.set_font(*face, compact);
        model.on_resize(width, height);
    }
    void resize(int width, int height) {
        model.on_resize(width, height);
        if (picture.width() != width || picture.height() != height) {
            picture.Create(width, height);
            memory.forget();
        }
    }
    void paint() { paint_text_model(model, *face, &picture, &memory, &changes); }
    // The kept picture equals a full paint over garbage.
    ::testing::AssertionResult matches_full_paint() {
        vorn_bitmap fresh(picture.width(), picture.height());
        fresh.Clear(&magenta);
        paint_text_model(model, *face, &fresh);
        const std::vector<int> rows = differing_rows(fresh, picture);
        if (rows.empty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << rows.size() << " rows differ, first " << rows[0];
    }
};

std::string random_text(std::mt19937& rng) {
    static const char pieces[][12] = {"word ", "longer ",    "x",           "\t", "\r", "\n",
                                      "\n\n",  "\xe9t\xe9 ", "~!@#$%^&*()", "  ", "Z"};
    std::string s;
    const int count = (int)(rng() % 12);
    for (int i = 0; i < count; i++)
        s += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    return s;
}

// How many paints of each kind a walk made.
struct paint_kinds {
    int nothing = 0, rows_only = 0, scrolled = 0, whole = 0;
    int split = 0, highlighted = 0; // paints of a split view, and with a highlight
};

// A long fixed-seed walk through everything that changes a pane: text in whole and partial
// lines, the same text in other colors, scrolling both ways and far, holding and following,
// selections, resizes (also below a line's height), flash backgrounds, compact and wrap changes,
// other glyphs, top anchoring and clears; with split_and_highlight, split views and highlights
// too. After every step the kept picture must equal a fresh full paint, the rows not reported as
// changed must hold the old picture moved by the reported scroll, and the plan made before the
// paint must report the same.
paint_kinds random_walk(uint32_t seed, bool split_and_highlight) {
    std::mt19937 rng(seed);
    pane p(170, 100);
    p.model.split_when_held = split_and_highlight ? 1 : 0;
    paint_kinds kinds;
    int& nothing = kinds.nothing;
    int& rows_only = kinds.rows_only;
    int& scrolled = kinds.scrolled;
    int& whole = kinds.whole;
    const vorn_color colors[] = {{255, 0, 0}, {0, 200, 30}, {90, 90, 255}, {255, 255, 255}};
    const vorn_color flashes[] = {{0, 0, 0}, {60, 0, 0}, {0, 0, 90}};
    // The text since the last clear, for painting it again in other colors.
    struct run {
        int color;
        std::string text;
    };
    std::vector<run> appended;
    std::string last_step;
    for (int step = 0; step < 6000; step++) {
        const int op = (int)(rng() % 100);
        vorn_text_model& m = p.model;
        if (op < 40) {
            last_step = "append";
            const int bursts = 1 + (int)(rng() % 3);
            for (int i = 0; i < bursts; i++) {
                const int color = (int)(rng() % 4);
                m.foreground = colors[color];
                appended.push_back({color, random_text(rng)});
                m.append_text(appended.back().text.c_str());
            }
        } else if (op < 41) {
            // The same text again in other colors, as a change of color scheme renders it.
            last_step = "recolor";
            m.clear_text();
            const int shift = 1 + (int)(rng() % 3);
            for (run& r : appended) {
                r.color = (r.color + shift) % 4;
                m.foreground = colors[r.color];
                m.append_text(r.text.c_str());
            }
        } else if (op < 48) {
            last_step = "scroll";
            const int visible = m.get_visible_line_count();
            const int by[] = {-1, 1, -3, 3, -visible, visible, -2 * visible - 5, 40};
            m.scroll_to_line(m.bottom_line() + by[rng() % 8]);
        } else if (op < 53) {
            last_step = "hold/follow";
            // Views held more often than not, when they split.
            if (!(split_and_highlight && m.view_held && rng() % 4 != 0))
                m.view_held = !m.view_held;
            if (!m.view_held)
                m.scroll_to_line(m.top_anchored ? 0 : m.current_line());
        } else if (op < 63) {
            last_step = "select";
            if (rng() % 4 == 0) {
                m.clear_selection();
            } else {
                vorn_text_selection& s = m.selection;
                s.selection_active = 1;
                s.sel_start_line = m.bottom_line() - (int)(rng() % 8);
                s.sel_end_line = s.sel_start_line + (int)(rng() % 3);
                s.sel_start_offset = (int)(rng() % 20);
                s.sel_end_offset = (int)(rng() % 30);
            }
        } else if (op < 70) {
            last_step = "resize";
            const int widths[] = {170, 170, 171, 60, 300};
            const int heights[] = {100, 100, 101, 5, 13, 14, 40, 160};
            p.resize(widths[rng() % 5], heights[rng() % 8]);
        } else if (op < 76) {
            last_step = "flash";
            m.background = flashes[rng() % 3];
        } else if (op < 80) {
            last_step = "compact";
            p.compact = !p.compact;
            m.set_font(*p.face, p.compact);
        } else if (op < 83) {
            last_step = "wrap";
            m.wrap_enabled = !m.wrap_enabled;
            m.rewrap_all();
        } else if (op < 85) {
            last_step = "glyphs";
            p.face = p.face == &even_face() ? &ragged_face() : &even_face();
            m.set_font(*p.face, p.compact);
        } else if (op < 87) {
            last_step = "anchor";
            m.top_anchored = !m.top_anchored;
            m.scroll_to_line(m.top_anchored ? 0 : m.current_line());
        } else if (op < 89) {
            last_step = "clear";
            m.clear_text();
            appended.clear();
        } else if (split_and_highlight && op < 93) {
            last_step = "split";
            m.split_when_held = !m.split_when_held;
        } else if (split_and_highlight && op < 97) {
            last_step = "highlight";
            // Somewhere in the newest text, a few characters, maybe over a wrap.
            std::vector<std::pair<vorn_text_model::text_place, int>> runs;
            m.for_each_text_in_block(m.last_block(),
                                     [&](vorn_text_model::text_place at, const char*, int n) {
                                         runs.emplace_back(at, n);
                                         return true;
                                     });
            if (runs.empty() || rng() % 5 == 0) {
                m.clear_highlight();
            } else {
                const auto& r = runs[runs.size() - 1 - rng() % std::min<size_t>(runs.size(), 8)];
                m.set_highlight(r.first + rng() % (unsigned)r.second, 1 + (int)(rng() % 25));
            }
        } else {
            last_step = "none";
        }

        kinds.split += m.split_layout().shown;
        kinds.highlighted += m.highlight().active;
        text_picture_changes planned;
        plan_text_paint(m, *p.face, p.picture, &p.memory, &planned);
        const vorn_bitmap before = p.picture;
        p.paint();
        EXPECT_TRUE(p.matches_full_paint()) << "step " << step << " (" << last_step << ")";
        EXPECT_TRUE(same_changes(planned, p.changes))
            << "step " << step << " (" << last_step << ")";
        if (::testing::Test::HasFailure())
            return kinds;
        if (p.changes.whole && p.changes.scroll_rows == 0) {
            whole++;
            continue;
        }
        if (p.changes.scroll_rows != 0)
            scrolled++;
        else
            (p.changes.rows.empty() ? nothing : rows_only)++;
        // Outside the reported rows the picture is the old one, moved by scroll_rows.
        vorn_bitmap moved = before;
        moved.ScrollRows(p.changes.scroll_rows);
        for (int y : differing_rows(moved, p.picture)) {
            EXPECT_TRUE(inside(p.changes, y))
                << "row " << y << " changed unreported, step " << step << " (" << last_step << ")";
            if (!inside(p.changes, y))
                return kinds;
        }
    }
    return kinds;
}

TEST(TextPaintingWhatChanged, RandomChangesKeepThePictureExact) {
    const paint_kinds kinds = random_walk(20240613, false);
    // Every kind of paint was exercised many times.
    EXPECT_GT(kinds.nothing, 300);
    EXPECT_GT(kinds.rows_only, 300);
    EXPECT_GT(kinds.scrolled, 300);
    EXPECT_GT(kinds.whole, 300);
}

// The same walk with held views split and highlights set and cleared: a split view's parts
// scroll apart, so its paints draw changed lines where they stand and never move the picture.
TEST(TextPaintingWhatChanged, SplitViewsAndHighlightsKeepThePictureExact) {
    const paint_kinds kinds = random_walk(7031, true);
    EXPECT_GT(kinds.split, 500);
    EXPECT_GT(kinds.highlighted, 1000);
    EXPECT_GT(kinds.nothing, 300);
    EXPECT_GT(kinds.rows_only, 300);
    EXPECT_GT(kinds.whole, 300);
}

// One new line while following moves the picture up by a line and draws only the new line's
// band (and the row below it that no line covers); the rows kept are not drawn again, as a mark
// left in them shows. A line that grew without a newline redraws only its band, and a paint
// with nothing changed draws nothing.
TEST(TextPaintingWhatChanged, FollowingDrawsOnlyTheNewRows) {
    pane p(170, 100);
    for (int i = 0; i < 30; i++)
        p.model.append_text(("line " + std::to_string(i) + "\n").c_str());
    p.paint();
    ASSERT_TRUE(p.changes.whole);
    const int lh = p.model.line_height();
    const int bottom_top = 100 - lh - 1; // top row of the bottom line

    p.paint();
    EXPECT_FALSE(p.changes.any());

    p.picture.SetPixel(100, 0, &magenta); // in a row the next paint only moves
    p.model.append_text("partial");
    p.paint();
    EXPECT_FALSE(p.changes.whole);
    ASSERT_EQ(p.changes.rows.size(), 1u);
    EXPECT_EQ(p.changes.rows[0].first, bottom_top);
    EXPECT_EQ(p.changes.rows[0].last, bottom_top + lh - 1);
    EXPECT_EQ(p.picture.pixel(100, 0)[0], magenta.red);

    p.picture.SetPixel(100, 0, &p.model.background); // past the text: background
    ASSERT_TRUE(p.matches_full_paint());

    p.picture.SetPixel(100, 40, &magenta); // moves up by two lines
    p.model.append_text(" more\nnext line\n");
    p.paint();
    EXPECT_TRUE(p.changes.whole);
    EXPECT_EQ(p.changes.scroll_rows, 2 * lh);
    ASSERT_EQ(p.changes.rows.size(), 1u);
    EXPECT_EQ(p.changes.rows[0].first, bottom_top - 2 * lh); // "partial more" drawn again
    EXPECT_EQ(p.changes.rows[0].last, 99);
    EXPECT_EQ(p.picture.pixel(100, 40 - 2 * lh)[0], magenta.red);
    p.picture.SetPixel(100, 40 - 2 * lh, &p.model.background);
    EXPECT_TRUE(p.matches_full_paint());
}

// The edges: a scroll by a page or more draws everything (nothing moved is still in view);
// compact lines, whose glyphs reach a row into the line below, redraw the overlapped row with
// both lines; a picture lower than one line still scrolls and draws exactly.
TEST(TextPaintingWhatChanged, EdgeCasesMatchAFullPaint) {
    {
        pane p(170, 100);
        for (int i = 0; i < 40; i++)
            p.model.append_text(("line " + std::to_string(i) + "\n").c_str());
        p.paint();
        const int page = p.model.get_visible_line_count();
        for (int far : {page + 1, -page - 1, page + 5}) {
            p.model.scroll_to_line(p.model.bottom_line() - far);
            p.paint();
            EXPECT_TRUE(p.changes.whole) << far;
            EXPECT_EQ(p.changes.scroll_rows, 0) << "scrolled " << far << " lines";
            EXPECT_TRUE(p.matches_full_paint()) << far;
        }
        // A page of lines moves less than the height: the partly shown top line stays.
        p.model.scroll_to_line(p.model.bottom_line() - page);
        p.paint();
        EXPECT_EQ(p.changes.scroll_rows, -page * p.model.line_height());
        EXPECT_TRUE(p.matches_full_paint());
        p.model.scroll_to_line(p.model.bottom_line() - (page - 1));
        p.paint();
        EXPECT_EQ(p.changes.scroll_rows, -(page - 1) * p.model.line_height());
        EXPECT_TRUE(p.matches_full_paint());
    }
    {
        pane p(170, 100);
        p.compact = true;
        p.model.set_font(*p.face, true);
        const int lh = p.model.line_height();
        ASSERT_EQ(lh, 12); // 13-row glyphs on 12-row lines
        for (int i = 0; i < 20; i++)
            p.model.append_text(("#### " + std::to_string(i) + "\n").c_str());
        p.model.append_text("@@@@");
        p.paint();
        p.model.append_text("@@@@"); // the open bottom line grows under the line above
        p.paint();
        ASSERT_EQ(p.changes.rows.size(), 1u);
        const int bottom_top = 100 - lh - 1;
        EXPECT_EQ(p.changes.rows[0].first, bottom_top);
        EXPECT_EQ(p.changes.rows[0].last, bottom_top + lh); // its glyphs' last row too
        EXPECT_TRUE(p.matches_full_paint());
        p.model.append_text("\n@\n");
        p.paint();
        EXPECT_EQ(p.changes.scroll_rows, 2 * lh);
        EXPECT_TRUE(p.matches_full_paint());
    }
    {
        pane p(170, 6); // lines are 13 rows: only the bottom of one shows
        for (int i = 0; i < 5; i++) {
            p.model.append_text(("~~~ " + std::to_string(i) + "\n").c_str());
            p.paint();
            EXPECT_TRUE(p.matches_full_paint()) << i;
        }
        p.model.append_text("~");
        p.paint();
        EXPECT_TRUE(p.matches_full_paint());
        p.resize(170, 1); // no line shows at all
        p.paint();
        p.model.append_text("\n~\n");
        p.paint();
        EXPECT_FALSE(p.changes.any());
        EXPECT_TRUE(p.matches_full_paint());
    }
}

// A held view with the split on: the divider in the held frame's colors, new lines drawn into
// the lower part alone (the rows above it are not touched, as a mark left there shows), and a
// highlight drawn exactly as a selection of the same characters while the selection stays empty.
// Glyphs that reach below their line into the divider leave it whole. With the split off a held
// view draws nothing for new lines, as before.
TEST(TextPaintingWhatChanged, SplitViewDrawsTheNewestLinesUnderADivider) {
    auto fill = [](pane& p) {
        for (int i = 0; i < 40; i++)
            p.model.append_text(("line " + std::to_string(i) + "\n").c_str());
        p.model.view_held = 1;
        p.model.scroll_to_line(20);
        p.paint();
    };
    auto color_at = [](const vorn_bitmap& b, int x, int y) {
        const auto px = b.pixel(x, y);
        return vorn_color{px[0], px[1], px[2]};
    };
    {
        pane p(170, 100);
        p.model.split_when_held = 1;
        fill(p);
        const vorn_view_split s = p.model.split_layout();
        ASSERT_TRUE(s.shown);
        const vorn_color divider[] = {held_frame_inner, held_frame_outer, held_frame_inner};
        for (int i = 0; i < vorn_text_model::split_divider_rows; i++)
            for (int x : {0, 85, 169})
                EXPECT_TRUE(same_color(color_at(p.picture, x, s.divider_top + i), divider[i]))
                    << "row " << i << " x " << x;

        p.picture.SetPixel(100, 5, &magenta); // in the upper part
        p.model.append_text("a new line\nand another\n");
        p.paint();
        EXPECT_FALSE(p.changes.whole);
        EXPECT_EQ(p.changes.scroll_rows, 0);
        ASSERT_FALSE(p.changes.rows.empty());
        EXPECT_GE(p.changes.rows.front().first, s.lower_top);
        EXPECT_EQ(p.picture.pixel(100, 5)[0], magenta.red);
        p.picture.SetPixel(100, 5, &p.model.background);
        EXPECT_TRUE(p.matches_full_paint());

        // A highlight over a wrap-free stretch of the upper part's last line.
        vorn_text_model::text_place start = 0;
        p.model.for_each_text_in_block(
            p.model.last_block(), [&](vorn_text_model::text_place at, const char* t, int n) {
                if (std::string(t, (size_t)n).find("line 20\n") != std::string::npos)
                    start = at + std::string(t, (size_t)n).find("ne 20");
                return start == 0;
            });
        ASSERT_TRUE(p.model.set_highlight(start, 4));
        p.paint();
        EXPECT_FALSE(p.changes.whole);
        EXPECT_TRUE(p.matches_full_paint());
        EXPECT_FALSE(p.model.selection.selection_active) << "a highlight selects nothing";
        vorn_bitmap as_selected(170, 100);
        p.model.clear_highlight();
        p.model.selection.selection_active = 1;
        p.model.selection.sel_start_line = p.model.selection.sel_end_line = 20;
        p.model.selection.sel_start_offset = 2;
        p.model.selection.sel_end_offset = 5;
        paint_text_model(p.model, *p.face, &as_selected);
        EXPECT_TRUE(differing_rows(as_selected, p.picture).empty());
    }
    {
        // Glyphs three rows taller than a line: the upper part's last line reaches into the
        // divider, which is drawn over it again whenever that line is.
        static const glyph_table tall = make_face({13, 16, 13, 13}, 6);
        pane p(170, 100);
        p.face = &tall;
        p.model.set_font(tall, false);
        p.model.split_when_held = 1;
        fill(p);
        p.model.selection.selection_active = 1;
        p.model.selection.sel_start_line = p.model.selection.sel_end_line = 20;
        p.model.selection.sel_end_offset = 6;
        p.paint();
        EXPECT_FALSE(p.changes.whole);
        EXPECT_TRUE(p.matches_full_paint());
    }
    {
        // As before: the split off.
        pane p(170, 100);
        fill(p);
        p.model.append_text("a new line\n");
        p.paint();
        EXPECT_FALSE(p.changes.any());
        EXPECT_TRUE(p.matches_full_paint());
    }
}

} // namespace

// The main text pane's split view under a real toolkit: while the view is held the lower part's
// pixels take the new lines and the upper part's stay, the divider is drawn in the held frame's
// colors, the mouse works in the part under it, and a screen reader finds the lines of both
// parts; the split off, or the view following, nothing of it shows.
#include "hud/fonts.h"
#include "tests/support/test_panel_host.h"
#include "tests/support/widget_fixture.h"
#include "text/vorn_main_window.h"

#include <cstring>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <wx/frame.h>

namespace {

class SplitView : public widget_fixture {
  protected:
    test_panel_host host;

    void SetUp() override {
        create_global_fonts();
        frame = new wxFrame(nullptr, wxID_ANY, "split", wxDefaultPosition, wxSize(500, 400));
        display = new vorn_main_window(frame, &host, wxID_ANY, "main text window");
        ASSERT_TRUE(show_and_wait(frame, display, [this] {
            display->set_geometry(0, 0, 300, 300);
        })) << "the pane was never painted";
        display->set_split_when_held(true);
    }
    void TearDown() override { EXPECT_TRUE(destroy_and_wait(frame)); }

    vorn_textctrl& ctrl() { return display->text_control(); }
    vorn_text_model& model() { return ctrl().model(); }
    void add_lines(int count, const char* prefix) {
        for (int i = 0; i < count; i++)
            display->add_text((prefix + std::to_string(i) + "\n").c_str());
        display->refresh_text();
    }
    // The text control's picture once a paint has brought it up to date.
    vorn_bitmap painted() {
        EXPECT_TRUE(wait_for_paint(&ctrl(), [this] { ctrl().request_repaint(); }))
            << "the text was not repainted";
        return ctrl().back_buffer();
    }
    // Whether rows first .. last (pane rows, of scale 1) of a and b hold the same pixels.
    static bool same_rows(const vorn_bitmap& a, const vorn_bitmap& b, int first, int last) {
        const int s = a.scale();
        const size_t stride = (size_t)a.stride();
        for (int y = first * s; y < (last + 1) * s && y < a.height(); y++)
            if (memcmp(a.data() + (size_t)y * stride, b.data() + (size_t)y * stride, stride) != 0)
                return false;
        return true;
    }
    static bool row_is(const vorn_bitmap& b, int row, const vorn_color& c) {
        const int y = row * b.scale();
        for (int x = 0; x < b.width(); x++) {
            const auto p = b.pixel(x, y);
            if (p[0] != c.red || p[1] != c.green || p[2] != c.blue)
                return false;
        }
        return true;
    }
    void mouse(wxEventType type, int x, int y, bool left_down) {
        wxMouseEvent e(type);
        e.m_x = x;
        e.m_y = y;
        e.m_leftDown = left_down;
        if (type == wxEVT_MOUSEWHEEL) {
            e.m_wheelRotation = 120;
            e.m_wheelDelta = 120;
        }
        e.SetEventObject(&ctrl());
        ctrl().mouse_handler(e);
    }

    wxFrame* frame = nullptr;
    vorn_main_window* display = nullptr;
};

// Page Up holds the view: new lines reach the lower part's pixels while the upper part's stay
// as they were; the divider lies between them in the held frame's colors. Following again (as
// Escape does) closes the split and shows the newest lines across the whole pane.
TEST_F(SplitView, NewLinesShowBelowWhileTheHeldLinesStay) {
    add_lines(80, "old line ");
    display->hold_if_following();
    display->half_page_up();
    const vorn_view_split s = model().split_layout();
    ASSERT_TRUE(s.shown);
    const vorn_bitmap before = painted();
    for (int i = 0; i < vorn_text_model::split_divider_rows; i++)
        EXPECT_TRUE(row_is(before, s.divider_top + i, i == 1 ? held_frame_outer : held_frame_inner))
            << "divider row " << i;

    add_lines(5, "new line ");
    const vorn_bitmap after = painted();
    const int h = model().control_height();
    EXPECT_TRUE(same_rows(before, after, 0, s.lower_top - 1)) << "the upper part stays";
    EXPECT_FALSE(same_rows(before, after, s.lower_top, h - 1)) << "the lower part moves on";
    std::string newest;
    model().line_text(model().current_line() - 1, &newest);
    EXPECT_EQ(newest, "new line 4");
    int top = 0;
    EXPECT_TRUE(
        model().line_top_in_part(vorn_text_model::lower_part, model().current_line() - 1, &top));

    display->follow_if_held();
    EXPECT_FALSE(model().split_layout().shown);
    const vorn_bitmap following = painted();
    EXPECT_FALSE(row_is(following, s.divider_top + 1, held_frame_outer));
    EXPECT_FALSE(same_rows(after, following, 0, s.lower_top - 1));
}

// As before: the split off, a held view takes new lines without a pixel changing.
TEST_F(SplitView, SplitOffHoldsTheWholePane) {
    display->set_split_when_held(false);
    add_lines(80, "old line ");
    display->hold_if_following();
    display->half_page_up();
    EXPECT_FALSE(model().split_layout().shown);
    const vorn_bitmap before = painted();
    add_lines(5, "new line ");
    EXPECT_TRUE(same_rows(before, painted(), 0, model().control_height() - 1));
}

// A press in the lower part selects among the newest lines and a drag there stays in them; a
// press in the upper part selects the held lines; the wheel over the lower part scrolls the held
// view.
TEST_F(SplitView, TheMouseWorksInThePartUnderIt) {
    add_lines(80, "line ");
    display->hold_if_following();
    display->half_page_up();
    const vorn_view_split s = model().split_layout();
    ASSERT_TRUE(s.shown);
    const int lh = model().line_height();
    const int last = model().current_line();
    const int lower_row = s.lower_top + lh / 2; // the lower part's first line, last - 2
    mouse(wxEVT_LEFT_DOWN, 2, lower_row, true);
    mouse(wxEVT_MOTION, 200, s.lower_top - 40, true); // dragged up, past the divider
    mouse(wxEVT_LEFT_UP, 200, s.lower_top - 40, false);
    const vorn_text_selection& sel = model().selection;
    ASSERT_TRUE(sel.selection_active);
    EXPECT_EQ(sel.sel_start_line, last - s.tail_lines + 1);
    EXPECT_EQ(sel.sel_end_line, last - s.tail_lines + 1) << "the drag stayed in the lower part";
    EXPECT_EQ(sel.sel_start_offset, 0);
    EXPECT_EQ(sel.sel_end_offset, model().line_length(last - s.tail_lines + 1));

    const int view = model().bottom_line();
    const int upper_row = s.upper_height - lh; // the upper part's last line
    mouse(wxEVT_LEFT_DOWN, 2, upper_row, true);
    mouse(wxEVT_MOTION, 30, upper_row, true);
    mouse(wxEVT_LEFT_UP, 30, upper_row, false);
    ASSERT_TRUE(sel.selection_active);
    EXPECT_EQ(sel.sel_start_line, view);
    EXPECT_EQ(sel.sel_end_line, view);

    mouse(wxEVT_MOUSEWHEEL, 10, lower_row, false);
    EXPECT_EQ(model().bottom_line(), view - 3);
    EXPECT_EQ(model().current_line(), last);
}

// A screen reader asks where lines show and what lies under a point: the newest line answers in
// the lower part's rows, the held lines in the upper part's, and a line between the parts has no
// extents.
TEST_F(SplitView, TheScreenReaderFindsTheLinesOfBothParts) {
    add_lines(80, "line ");
    display->add_text("prompt> ");
    display->refresh_text();
    display->hold_if_following();
    display->half_page_up();
    display->half_page_up();
    const vorn_view_split s = model().split_layout();
    ASSERT_TRUE(s.shown);
    ASSERT_LT(model().bottom_line() + 1, model().current_line() - s.tail_lines + 1);
    AtkObject* object = gtk_widget_get_accessible(ctrl().GetHandle());
    ASSERT_TRUE(ATK_IS_TEXT(object));
    AtkText* text = ATK_TEXT(object);
    const gint count = atk_text_get_character_count(text);
    const int lh = model().line_height();
    // Points and boxes in the window's coordinates, from the pane's corner.
    gint ox = 0, oy = 0, ow = 0, oh = 0;
    atk_component_get_extents(ATK_COMPONENT(object), &ox, &oy, &ow, &oh, ATK_XY_WINDOW);

    // "prompt> ", the open last line, at the pane's bottom.
    gint x = 0, y = 0, w = 0, h = 0;
    atk_text_get_character_extents(text, count - 1, &x, &y, &w, &h, ATK_XY_WINDOW);
    EXPECT_EQ(y - oy, model().control_height() - lh - 1);
    EXPECT_EQ(h, lh);
    EXPECT_EQ(atk_text_get_offset_at_point(text, x + 1, y + lh / 2, ATK_XY_WINDOW), count - 1);

    // The upper part's last line, the view's bottom line.
    const int view = model().bottom_line();
    gint start = 0, end = 0;
    const gint at =
        atk_text_get_offset_at_point(text, ox + 2, oy + s.upper_height - lh, ATK_XY_WINDOW);
    ASSERT_GE(at, 0);
    gchar* line = atk_text_get_string_at_offset(text, at, ATK_TEXT_GRANULARITY_LINE, &start, &end);
    EXPECT_EQ(std::string(line).rfind("line " + std::to_string(view), 0), 0u) << line;
    g_free(line);
    atk_text_get_character_extents(text, start, &x, &y, &w, &h, ATK_XY_WINDOW);
    EXPECT_EQ(y - oy, s.upper_height - lh - 1);

    // A line below the held view and above the newest ones shows nowhere.
    gchar* after =
        atk_text_get_string_at_offset(text, end + 1, ATK_TEXT_GRANULARITY_LINE, &start, &end);
    g_free(after);
    atk_text_get_character_extents(text, start, &x, &y, &w, &h, ATK_XY_WINDOW);
    EXPECT_EQ(h, -1);
}

} // namespace

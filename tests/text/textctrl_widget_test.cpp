// vorn_textctrl under a real toolkit: copy on select into the X primary selection, auto-scroll
// while dragging above the pane, links through the safe browser launch, color flashes, and
// repaints that put only the changed rows on screen.
#include "hud/fonts.h"
#include "hud/vorn_font.h"
#include "tests/support/process.h"
#include "tests/support/test_panel_host.h"
#include "tests/support/widget_fixture.h"
#include "text/vorn_textctrl.h"
#include "util/browser.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/frame.h>

using namespace test_support;

namespace {

// Stands in for the ANSI display that owns the pane: scrolling moves the model's view.
class test_owner : public text_owner {
  public:
    explicit test_owner(vorn_text_model& m) : model(m) {}
    void hold_if_following() override { holds++; }
    void follow_if_held() override { follows++; }
    void scroll_up(int lines) override {
        ups++;
        model.scroll_to_line(model.bottom_line() - lines);
    }
    void scroll_down(int lines) override { model.scroll_to_line(model.bottom_line() + lines); }
    vorn_text_model& model;
    int holds = 0, follows = 0, ups = 0;
};

// Links go to the real browser launch, as the main window's host sends them.
class launching_host : public test_panel_host {
  public:
    void open_url(const char* url) override { launch_browser(url); }
};

class TextCtrl : public widget_fixture {
  protected:
    launching_host host;
    void SetUp() override {
        create_global_fonts();
        frame = new wxFrame(nullptr, wxID_ANY, "text", wxDefaultPosition, wxSize(400, 300));
        ctrl = new vorn_textctrl(frame, &host, "pane", text_font);
        owner.reset(new test_owner(ctrl->model()));
        ctrl->set_owner(owner.get());
        ASSERT_TRUE(show_and_wait(frame, ctrl, [this] { ctrl->set_geometry(0, 0, 220, 120); }))
            << "the pane was never painted";
    }
    void TearDown() override { EXPECT_TRUE(destroy_and_wait(frame)); }
    // The pixel position of a character: inside its cell, on its line's row.
    wxPoint point_of(int line, int offset) {
        vorn_text_model& m = ctrl->model();
        std::string text;
        m.line_text(line, &text);
        int x = 0;
        for (int i = 0; i < offset && i < (int)text.size(); i++)
            x += m.char_width()[(unsigned char)text[(size_t)i]];
        const int lh = m.line_height();
        const int y = m.control_height() - lh - 1 - (m.bottom_line() - line) * lh + lh / 2;
        return wxPoint(x + 1, y);
    }
    void mouse(wxEventType type, wxPoint at, bool left_down) {
        wxMouseEvent e(type);
        e.m_x = at.x;
        e.m_y = at.y;
        e.m_leftDown = left_down;
        e.SetEventObject(ctrl);
        ctrl->mouse_handler(e);
    }
    // Reads the primary selection with xclip while this process serves it: everything xclip
    // writes until it closes its output.
    std::string primary_selection() {
        int fds[2];
        if (pipe(fds) != 0)
            return "";
        pid_t pid =
            spawn({"xclip", "-o", "-selection", "primary"}, environment_with({}), "", fds[1]);
        close(fds[1]);
        std::string out;
        const bool ended = pump_until([&] {
            struct pollfd p = {fds[0], POLLIN, 0};
            if (poll(&p, 1, 0) <= 0)
                return false;
            char buf[4096];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n > 0)
                out.append(buf, (size_t)n);
            return n <= 0;
        });
        EXPECT_TRUE(ended) << "xclip did not finish reading the selection";
        close(fds[0]);
        if (wait_exit(pid, 2000) == -1)
            stop_process(pid);
        return out;
    }
    int line_holding(const std::string& wanted) {
        vorn_text_model& m = ctrl->model();
        for (int n = 0; n <= m.current_line(); n++) {
            std::string t;
            if (m.line_text(n, &t) && t == wanted)
                return n;
        }
        return -1;
    }

    wxFrame* frame = nullptr;
    vorn_textctrl* ctrl = nullptr;
    std::unique_ptr<test_owner> owner;
};

TEST_F(TextCtrl, DragAcrossAWrappedLineCopiesItJoinedWithOneNewline) {
    vorn_text_model& m = ctrl->model();
    m.append_text("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu\n"
                  "second line here\n");
    ASSERT_GE(m.current_line(), 3) << "the first line should wrap";
    const int second = line_holding("second line here");
    ASSERT_GT(second, 1);
    std::string expected, piece;
    m.line_text(0, &piece);
    expected = piece.substr(6);
    for (int n = 1; n < second; n++) {
        piece.clear(); // line_text appends
        m.line_text(n, &piece);
        expected += piece;
    }
    expected += "\nsecond ";

    mouse(wxEVT_LEFT_DOWN, point_of(0, 6), true);
    mouse(wxEVT_MOTION, point_of(second, 6), true);
    mouse(wxEVT_LEFT_UP, point_of(second, 6), false);
    EXPECT_FALSE(ctrl->is_dragging());
    EXPECT_EQ(primary_selection(), expected);
}

TEST_F(TextCtrl, DraggingAboveThePaneScrollsAndExtendsWhileHeldStill) {
    vorn_text_model& m = ctrl->model();
    for (int i = 0; i < 100; i++)
        m.append_text(("line " + std::to_string(i) + "\n").c_str());
    const int bottom = m.bottom_line();
    mouse(wxEVT_LEFT_DOWN, point_of(bottom - 1, 2), true);
    mouse(wxEVT_MOTION, wxPoint(5, -30), true);
    ASSERT_LT(ctrl->get_autoscroll_lines(), 0);
    const int start_before = m.selection.sel_start_line;
    for (int tick = 0; tick < 16; tick++) // held still: only the timer runs
        run_animations(20);
    EXPECT_GE(owner->ups, 3);
    EXPECT_LT(m.bottom_line(), bottom);
    EXPECT_LT(m.selection.sel_start_line, start_before);
    EXPECT_EQ(m.selection.sel_end_line, bottom - 1);
    mouse(wxEVT_LEFT_UP, wxPoint(5, -30), false);
    for (int tick = 0; tick < 20; tick++)
        run_animations(20);
    EXPECT_FALSE(ctrl->is_animating());
}

TEST_F(TextCtrl, ClickOnALinkOpensItWithoutAShellAndSelectsIt) {
    temp_dir dir;
    const std::string args = dir.path() + "/args.txt";
    write_file(dir.path() + "/firefox",
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> " + args + "; done\n",
               0755);
    const char* old_path = getenv("PATH");
    const std::string saved = old_path ? old_path : "";
    setenv("PATH", (dir.path() + ":" + saved).c_str(), 1);

    vorn_text_model& m = ctrl->model();
    m.append_text("visit www.example.com. now\n");
    const int line = line_holding("visit www.example.com. now");
    ASSERT_GE(line, 0);
    mouse(wxEVT_LEFT_DOWN, point_of(line, 10), true);
    wait_browser_launches(5000);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(read_file(args), "www.example.com\n");
    EXPECT_EQ(m.selection.sel_start_offset, 6);
    EXPECT_EQ(m.selection.sel_end_offset, 20);
    EXPECT_TRUE(ctrl->ignoring_until_button_up());
    mouse(wxEVT_MOTION, point_of(line, 2), true); // ignored until the release
    EXPECT_EQ(m.selection.sel_start_offset, 6);
    mouse(wxEVT_LEFT_UP, point_of(line, 2), false);
    EXPECT_FALSE(ctrl->ignoring_until_button_up());

    // With links off a click starts a selection instead.
    host[setting::url_hotlinking] = 0;
    mouse(wxEVT_LEFT_DOWN, point_of(line, 10), true);
    EXPECT_TRUE(ctrl->is_dragging());
    mouse(wxEVT_LEFT_UP, point_of(line, 10), false);
}

TEST_F(TextCtrl, ColorFlashFadesTickByTickAndReturnsToTheBase) {
    vorn_text_model& m = ctrl->model();
    m.base_background = m.background = vorn_color{0, 0, 80};
    ctrl->parse_colorflash("FF0000 000000 10");
    EXPECT_TRUE(animation_has_work());
    std::vector<int> reds = {m.background.red};
    for (int tick = 0; tick < 11; tick++) {
        run_animations(20);
        reds.push_back(m.background.red);
    }
    EXPECT_EQ(reds, (std::vector<int>{255, 229, 204, 178, 153, 127, 102, 76, 51, 25, 0, 0}));
    EXPECT_EQ(m.background.blue, 80); // back to the base
    for (int tick = 0; tick < 5; tick++)
        run_animations(20);
    EXPECT_FALSE(ctrl->is_animating());
    EXPECT_FALSE(animation_has_work()) << "a color flash ends and leaves the tick nothing to do";
}

} // namespace

namespace {

// Records the box of the update region of every paint of a window, before the window draws.
class paint_boxes {
  public:
    explicit paint_boxes(wxWindow* w) : window(w) {
        window->Bind(wxEVT_PAINT, &paint_boxes::on_paint, this);
    }
    ~paint_boxes() { window->Unbind(wxEVT_PAINT, &paint_boxes::on_paint, this); }
    paint_boxes(const paint_boxes&) = delete;
    paint_boxes& operator=(const paint_boxes&) = delete;
    std::vector<wxRect> boxes;

  private:
    void on_paint(wxPaintEvent& event) {
        boxes.push_back(window->GetUpdateRegion().GetBox());
        event.Skip();
    }
    wxWindow* window;
};

// A request puts on screen only what changed: the band of a line that grew, the whole pane when
// new lines scrolled it, one row when nothing changed. Rows a paint draws without having been
// asked for (the model changed after the request) are asked for by that paint. The back buffer
// always equals a full paint.
TEST_F(TextCtrl, RepaintsShowOnlyTheRowsThatChanged) {
    vorn_text_model& m = ctrl->model();
    for (int i = 0; i < 20; i++)
        m.append_text(("line " + std::to_string(i) + "\n").c_str());
    const int w = m.control_width(), h = m.control_height(), lh = m.line_height();
    const int bottom_top = h - lh - 1;
    const auto matches_full_paint = [&] {
        vorn_bitmap fresh(w, h);
        ctrl->repaint_internal(&fresh);
        const vorn_bitmap& kept = ctrl->back_buffer();
        return kept.width() == w && kept.height() == h &&
               memcmp(kept.data(), fresh.data(), (size_t)w * (size_t)h * 4) == 0;
    };
    {
        paint_boxes first(ctrl);
        ctrl->request_repaint();
        ASSERT_TRUE(pump_until([&] { return !first.boxes.empty(); }));
    }
    ASSERT_TRUE(matches_full_paint());

    paint_boxes paints(ctrl);
    m.append_text("grows");
    ctrl->request_repaint();
    ASSERT_TRUE(pump_until([&] { return !paints.boxes.empty(); }));
    EXPECT_EQ(paints.boxes.back(), wxRect(0, bottom_top, w, lh));
    EXPECT_TRUE(matches_full_paint());

    paints.boxes.clear();
    m.append_text(" and\nscrolls\n");
    ctrl->request_repaint();
    ASSERT_TRUE(pump_until([&] { return !paints.boxes.empty(); }));
    EXPECT_EQ(paints.boxes.back(), wxRect(0, 0, w, h));
    EXPECT_TRUE(matches_full_paint());

    // Nothing changed: a single row, so that a change made after the request still gets a paint.
    paints.boxes.clear();
    ctrl->request_repaint();
    ASSERT_TRUE(pump_until([&] { return !paints.boxes.empty(); }));
    EXPECT_EQ(paints.boxes.back(), wxRect(0, 0, w, 1));

    paints.boxes.clear();
    ctrl->request_repaint();
    m.append_text("after the request");
    ASSERT_TRUE(pump_until([&] {
        for (const wxRect& r : paints.boxes)
            if (r.Contains(wxRect(0, bottom_top, w, lh)))
                return true;
        return false;
    })) << "the drawn rows never reached the screen";
    EXPECT_EQ(paints.boxes.front(), wxRect(0, 0, w, 1));
    EXPECT_TRUE(matches_full_paint());
}

TEST_F(TextCtrl, SelectedCharactersArePaintedOnTheSelectionBackground) {
    vorn_text_model& m = ctrl->model();
    m.append_text("abcdef\n");
    const int line = line_holding("abcdef");
    ASSERT_GE(line, 0);
    m.selection.selection_active = 1;
    m.selection.sel_start_line = m.selection.sel_end_line = line;
    m.selection.sel_start_offset = 1;
    m.selection.sel_end_offset = 2;
    vorn_bitmap picture(m.control_width(), m.control_height());
    ctrl->repaint_internal(&picture);
    const int lh = m.line_height();
    const int top = m.control_height() - lh - 1 - (m.bottom_line() - line) * lh;
    const int* w = m.char_width();
    const int selected_x = 1 + w['a'];                         // left edge of "b"
    const int after_x = 1 + w['a'] + w['b'] + w['c'] + w['d']; // inside "e"
    EXPECT_EQ(picture.pixel(selected_x, top)[0], 64);
    EXPECT_EQ(picture.pixel(selected_x, top)[1], 64);
    EXPECT_EQ(picture.pixel(after_x, top)[0], m.background.red);
    EXPECT_EQ(picture.pixel(0, top)[0], m.background.red); // x starts at 1
}

} // namespace

namespace {

struct box {
    gint x, y, width, height;
};

} // namespace

// A screen reader's review asks where characters and lines show and what lies under a point:
// the answers match the painter's rows and columns, in the window's and the screen's coordinates,
// and a line scrolled out of view has no extents.
TEST_F(TextCtrl, TheScreenReaderFindsWhereTheTextShows) {
    vorn_text_model& m = ctrl->model();
    for (int i = 0; i < 30; i++)
        m.append_text(("line " + std::to_string(i) + " of the game\n").c_str());
    m.append_text("prompt> ");
    AtkObject* object = gtk_widget_get_accessible(ctrl->GetHandle());
    ASSERT_TRUE(ATK_IS_TEXT(object));
    AtkText* text = ATK_TEXT(object);
    for (const AtkCoordType coords : {ATK_XY_WINDOW, ATK_XY_SCREEN}) {
        box pane{};
        atk_component_get_extents(ATK_COMPONENT(object), &pane.x, &pane.y, &pane.width,
                                  &pane.height, coords);
        // The bottom line, "prompt> ", and the one above it.
        const gint count = atk_text_get_character_count(text);
        gint start = 0, end = 0;
        g_free(atk_text_get_string_at_offset(text, count - 1, ATK_TEXT_GRANULARITY_LINE, &start,
                                             &end));
        AtkTextRectangle line{};
        atk_text_get_range_extents(text, start, end, coords, &line);
        const wxPoint first = point_of(m.current_line(), 0);
        const int lh = m.line_height();
        EXPECT_EQ(line.x, pane.x + first.x) << coords;
        EXPECT_EQ(line.y, pane.y + first.y - lh / 2) << coords;
        EXPECT_EQ(line.height, lh);
        EXPECT_EQ(line.width, point_of(m.current_line(), 8).x - first.x);
        EXPECT_GE(line.x, pane.x);
        EXPECT_LE(line.y + line.height, pane.y + pane.height);

        // The character under the middle of the second "p" of "prompt", and of line 29's "9".
        const wxPoint m_at = point_of(m.current_line(), 4);
        EXPECT_EQ(atk_text_get_offset_at_point(text, pane.x + m_at.x + 1, pane.y + m_at.y, coords),
                  start + 4);
        gint above_start = 0, above_end = 0;
        g_free(atk_text_get_string_at_offset(text, start - 1, ATK_TEXT_GRANULARITY_LINE,
                                             &above_start, &above_end));
        const wxPoint nine = point_of(m.current_line() - 1, 6);
        EXPECT_EQ(atk_text_get_offset_at_point(text, pane.x + nine.x + 1, pane.y + nine.y, coords),
                  above_start + 6);
        box c{};
        atk_text_get_character_extents(text, above_start + 6, &c.x, &c.y, &c.width, &c.height,
                                       coords);
        EXPECT_EQ(c.x, pane.x + nine.x);
        EXPECT_EQ(c.width, m.char_width()['9']);
        // Outside the pane nothing is found; a line scrolled away has no extents.
        EXPECT_EQ(atk_text_get_offset_at_point(text, pane.x - 5, pane.y + 5, coords), -1);
        // (The toolkit's wrapper turns a width of -1 into x - 1 and width 1.)
        atk_text_get_character_extents(text, 0, &c.x, &c.y, &c.width, &c.height, coords);
        EXPECT_EQ(c.y, -1);
        EXPECT_EQ(c.height, -1);
        EXPECT_LT(c.x, 0);
        atk_text_get_range_extents(text, 0, 5, coords, &line);
        EXPECT_EQ(line.width, -1);
    }
}

// The screen reader's count of characters comes from the lines' lengths without their text: it
// must be the count of the text it reads, over tabs, wrapped lines and an open last line.
TEST_F(TextCtrl, TheScreenReaderCountsTheCharactersItReads) {
    vorn_text_model& m = ctrl->model();
    m.append_text("a\ttab\n");
    m.append_text((std::string(500, 'w') + " and the end of a wrapped line\n").c_str());
    m.append_text("\n");
    m.append_text("prompt> ");
    AtkText* text = ATK_TEXT(gtk_widget_get_accessible(ctrl->GetHandle()));
    gchar* all = atk_text_get_text(text, 0, -1);
    EXPECT_EQ(atk_text_get_character_count(text), (gint)strlen(all));
    EXPECT_TRUE(g_str_has_suffix(all, "\nprompt> ")) << all;
    g_free(all);
}

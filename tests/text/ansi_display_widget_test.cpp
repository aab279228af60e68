// vorn_ansi_display and vorn_main_window under a real toolkit: the scroll bar against the view,
// the frame colors in the back buffer, the flash, layout, suspend/resume and the overlays.
#include "config/dconfig.h"
#include "hud/fonts.h"
#include "hud/vorn_font.h"
#include "tests/support/test_panel_host.h"
#include "tests/support/widget_fixture.h"
#include "text/vorn_ansi_display.h"
#include "text/vorn_main_window.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <wx/frame.h>

namespace {

// Pixel color as three channels. `at()` fills it from the first three bytes of a back-buffer
// pixel, and `==` compares only those three.
struct rgb {
    int r, g, b;
    bool operator==(const rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Prints a color as "(r, g, b)" so a failed EXPECT_EQ on colors shows readable channel values.
std::ostream& operator<<(std::ostream& out, const rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The frame colors the tests expect: grey inside white while following, dark_red inside red while
// held, and black or white on both rings during a flash step.
constexpr rgb white{255, 255, 255}, black{0, 0, 0}, grey{128, 128, 128}, dark_red{192, 0, 0},
    red{255, 0, 0};

// Fixture with one vorn_main_window in a 500x400 frame, sized to pane_w by pane_h at the origin;
// `host` supplies the settings, login state and focus records the window reads.
class AnsiDisplay : public widget_fixture {
  protected:
    test_panel_host host;
    // Pane size that every layout and frame expectation below is computed from.
    static constexpr int pane_w = 300, pane_h = 200;

    // `set_geometry` runs inside `show_and_wait`'s callback, so the pane already has its size when
    // the first paint is awaited; the ASSERT stops the test if no paint ever arrives.
    void SetUp() override {
        create_global_fonts();
        frame = new wxFrame(nullptr, wxID_ANY, "ansi", wxDefaultPosition, wxSize(500, 400));
        display = new vorn_main_window(frame, &host, wxID_ANY, "main text window");
        ASSERT_TRUE(show_and_wait(frame, display, [this] {
            display->set_geometry(0, 0, pane_w, pane_h);
        })) << "the pane was never painted";
    }
    // Destroying the frame also destroys its child windows, including the display and any panes a
    // test adds to the frame.
    void TearDown() override { EXPECT_TRUE(destroy_and_wait(frame)); }

    // Adds `count` newline-terminated lines, then calls `refresh_text` once, so the view and
    // scroll bar are brought up to date after the whole batch rather than per line.
    void add_lines(int count, const char* prefix = "line ") {
        for (int i = 0; i < count; i++)
            display->add_text((prefix + std::to_string(i) + "\n").c_str());
        display->refresh_text();
    }
    // The back buffer after a paint cycle has drawn it anew.
    const vorn_bitmap& painted() {
        // The repaint is requested inside `wait_for_paint`, so the buffer reflects any state
        // change made just before the call; on timeout the stale buffer is still returned.
        EXPECT_TRUE(wait_for_paint(display, [this] { display->request_repaint(); }))
            << "the pane was not repainted";
        return display->back_buffer();
    }
    static rgb at(const vorn_bitmap& b, int x, int y) {
        const auto p = b.pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    // Width of the framed area: the pane left of the scroll bar.
    int frame_width() {
        return display->GetSize().x -
               (display->scrollbar_is_shown() ? display->scroll_bar().GetSize().x : 0);
    }
    // Every side of both rectangles must carry the color, not just one corner.
    void expect_frame(const vorn_bitmap& b, rgb inner, rgb outer) {
        const int w = frame_width(), h = b.height();
        for (wxPoint p :
             {wxPoint(0, h / 2), wxPoint(w - 1, h / 3), wxPoint(w / 2, 0), wxPoint(w / 3, h - 1)})
            EXPECT_EQ(at(b, p.x, p.y), outer) << "outer at " << p.x << "," << p.y;
        for (wxPoint p :
             {wxPoint(1, h / 2), wxPoint(w - 2, h / 3), wxPoint(w / 2, 1), wxPoint(w / 3, h - 2)})
            EXPECT_EQ(at(b, p.x, p.y), inner) << "inner at " << p.x << "," << p.y;
    }
    // Builds a vertical scroll event carrying the bar's id and object and hands it to the bar's
    // handler. A wxScrollEvent is a command event, so it propagates up to the display if the bar
    // does not handle it.
    void send_scroll(wxEventType type, int position) {
        wxScrollEvent e(type, display->scroll_bar().GetId(), position, wxVERTICAL);
        e.SetEventObject(&display->scroll_bar());
        display->scroll_bar().GetEventHandler()->ProcessEvent(e);
    }
    // A rotation equal to the 120 delta is one wheel notch; a positive value is a notch up.
    void send_wheel(int rotation) {
        wxMouseEvent e(wxEVT_MOUSEWHEEL);
        e.m_wheelRotation = rotation;
        e.m_wheelDelta = 120;
        e.SetEventObject(display);
        display->GetEventHandler()->ProcessEvent(e);
    }
    vorn_text_model& model() { return display->text_control().model(); }
    wxRect text_rect() { return display->text_control().GetRect(); }

    wxFrame* frame = nullptr;
    vorn_main_window* display = nullptr;
};

// Sixty lines overflow the page, so the view is following at the end. Holding and then following
// again each trigger one status repaint, which gives the count of two.
TEST_F(AnsiDisplay, FrameIsGreyWhileFollowingAndRedWhileHeld) {
    int status_repaints = 0;
    display->status_repaint = [&] { status_repaints++; };
    add_lines(60);
    expect_frame(painted(), grey, white);
    display->hold_if_following();
    EXPECT_FALSE(display->is_following());
    expect_frame(painted(), dark_red, red);
    display->follow_if_held();
    expect_frame(painted(), grey, white);
    EXPECT_EQ(status_repaints, 2) << "the status bar shows following and holding too";
}

// The flash counts down from 16 steps, and each step lasts 200 ms, or ten 20 ms animation ticks.
// Example: 16 gives black, 15 white, 14 black; the final 140 ticks take 14 more steps to 0. The
// animation then stops and the frame shows the held colors again.
TEST_F(AnsiDisplay, FlashAlternatesBlackAndWhiteThenReturnsToTheState) {
    display->hold_if_following();
    display->start_flash();
    ASSERT_TRUE(display->is_animating());
    expect_frame(painted(), black, black); // 16 steps: even
    for (int tick = 0; tick < 10; tick++)  // 200 ms: one step
        run_animations(20);
    ASSERT_EQ(display->get_flash_steps(), 15);
    expect_frame(painted(), white, white);
    for (int tick = 0; tick < 10; tick++)
        run_animations(20);
    expect_frame(painted(), black, black);
    for (int tick = 0; tick < 14 * 10; tick++)
        run_animations(20);
    EXPECT_EQ(display->get_flash_steps(), 0);
    EXPECT_FALSE(display->is_animating());
    expect_frame(painted(), dark_red, red);
}

// Panes without a frame work the colors out only on a repaint whose flash step is new; any
// other repaint uses the following colors.
TEST_F(AnsiDisplay, WithoutFrameColorsAreWorkedOutOnlyOnANewFlashStep) {
    display->frame_shown = 0;
    display->force_resize();
    display->hold_if_following();
    const int w = display->GetSize().x, h = display->GetSize().y;
    vorn_bitmap b(w, h);
    display->render(&b);
    EXPECT_EQ(at(b, 1, h / 2), grey) << "held, but the step has not changed";
    display->start_flash();
    display->render(&b);
    EXPECT_EQ(at(b, 1, h / 2), black);
    display->render(&b);
    EXPECT_EQ(at(b, 1, h / 2), grey);
    for (int tick = 0; tick < 10; tick++)
        run_animations(20);
    display->render(&b);
    EXPECT_EQ(at(b, 0, h / 2), white);
}

// `add_lines` adds to the text each time, so the loop checks first with no lines and then with
// three.
TEST_F(AnsiDisplay, ScrollBarShowsTheTextControlsRange) {
    wxScrollBar& bar = display->scroll_bar();
    // Text that fits a page (none at the name prompt, or a few lines) has the view start above
    // the first line, over a range shorter than the page; the toolkit's bar is given a position
    // and a range it can take, and its thumb fills it.
    for (const int lines : {0, 3}) {
        SCOPED_TRACE(testing::Message() << lines << " lines");
        add_lines(lines);
        const ansi_scroll_bar_state fits = display->core().scroll_bar_state();
        ASSERT_LT(fits.first, 0);
        ASSERT_LT(fits.last, fits.page);
        EXPECT_GE(bar.GetThumbPosition(), 0);
        EXPECT_GE(bar.GetRange(), bar.GetThumbSize());
        EXPECT_EQ(bar.GetThumbSize(), fits.page);
    }

    // Once the text overflows the page, the bar mirrors the core's state directly: thumb position
    // equals `first`, range equals `last`, and both thumb and page size equal `page`.
    add_lines(100);
    const ansi_scroll_bar_state s = display->core().scroll_bar_state();
    ASSERT_GT(s.first, 0);
    EXPECT_EQ(bar.GetThumbPosition(), s.first);
    EXPECT_EQ(bar.GetRange(), s.last);
    EXPECT_EQ(bar.GetThumbSize(), s.page);
    EXPECT_EQ(bar.GetPageSize(), s.page);
    EXPECT_EQ(display->get_scroll_top(), s.first);

    // The hold is needed because `half_page_up` starts from the end of the text.
    display->hold_if_following(); // scrolling starts from the end
    display->half_page_up();      // held: the thumb follows the view
    EXPECT_EQ(bar.GetThumbPosition(), display->core().scroll_bar_state().first);
    EXPECT_LT(bar.GetThumbPosition(), s.first);
}

// Every kind of scroll event is sent to a position one line above the thumb's lowest one. Each
// must hold the view with its bottom line at `last - 1`, keep it there while new output arrives,
// and return to following when released at the new lowest position.
TEST_F(AnsiDisplay, DraggingTheScrollBarHoldsAboveTheEndAndFollowsAtIt) {
    add_lines(100);
    host.takes_focus = true;
    std::vector<wxWindow*>& focus_calls = host.focus_calls;
    focus_calls.clear();
    const ansi_scroll_bar_state s = display->core().scroll_bar_state();
    // Example: with last=103 and page=10, the thumb's lowest position is 93; sending 92 puts the
    // view's bottom line at 102.
    const int bottom_pos = s.last - s.page; // the thumb's lowest position
    const wxEventType kinds[] = {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE,
                                 wxEVT_SCROLL_LINEUP,     wxEVT_SCROLL_PAGEUP,
                                 wxEVT_SCROLL_TOP,        wxEVT_SCROLL_CHANGED};
    for (wxEventType kind : kinds) {
        SCOPED_TRACE(kind);
        send_scroll(kind, bottom_pos - 1);
        EXPECT_FALSE(display->is_following());
        EXPECT_EQ(model().view_held, 1);
        EXPECT_EQ(model().bottom_line(), s.last - 1);
        expect_frame(painted(), dark_red, red);

        // New output is stored but the view stays; the scroll bar update must not move it.
        display->add_text("more\n");
        display->refresh_text();
        // Nothing to wait for when the view rightly stays: give whatever the update queued a
        // chance to run, then check that it did not move the view.
        pump_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(display->is_following());
        EXPECT_EQ(model().bottom_line(), s.last - 1);

        // `current_line` has grown by the line just added, so this position is the new end, and
        // releasing there must return to following.
        send_scroll(wxEVT_SCROLL_THUMBRELEASE, model().current_line() - s.page);
        EXPECT_TRUE(display->is_following());
        EXPECT_EQ(model().view_held, 0);
        EXPECT_EQ(model().bottom_line(), model().current_line());
        expect_frame(painted(), grey, white);
    }
    // Each of the six kinds makes two scroll sends per pass, and each send hands focus back to the
    // display, which gives twelve calls.
    EXPECT_EQ(focus_calls.size(), 2 * std::size(kinds));
    EXPECT_EQ(focus_calls.front(), display);
}

// One notch up moves the view three lines above the end and holds it; one notch back down reaches
// the end again and resumes following.
TEST_F(AnsiDisplay, WheelOverThePaneScrollsThreeLinesAndHolds) {
    add_lines(100);
    const int end = model().current_line();
    send_wheel(120);
    EXPECT_FALSE(display->is_following());
    EXPECT_EQ(model().bottom_line(), end - 3);
    send_wheel(-120);
    EXPECT_TRUE(display->is_following());
    EXPECT_EQ(model().bottom_line(), end);
}

// Setting `never_hold` on the window also sets it on the core. The wheel still scrolls back three
// lines, but the pane keeps following and its frame stays grey.
TEST_F(AnsiDisplay, PopupPaneScrollsBackWithoutHolding) {
    add_lines(100);
    display->never_hold = 1;
    EXPECT_EQ(display->core().never_hold, 1);
    const int end = model().current_line();
    send_wheel(120);
    EXPECT_EQ(model().bottom_line(), end - 3);
    EXPECT_TRUE(display->is_following());
    expect_frame(painted(), grey, white);
}

// With the frame shown, the text is inset 2 pixels on every side, hence the 4 taken from width and
// height. The bar keeps the same rect at the right edge whether or not it is shown; only its
// visibility and the text width change.
TEST_F(AnsiDisplay, LayoutPlacesScrollBarAtTheRightAndInsetsTheText) {
    const int sw = display->scroll_bar().GetBestSize().x;
    ASSERT_GT(sw, 0);
    struct layout_case {
        int scrollbar;
        int frame;
        wxRect text;
    } cases[] = {
        {1, 1, wxRect(2, 2, pane_w - sw - 4, pane_h - 4)},
        {0, 1, wxRect(2, 2, pane_w - 4, pane_h - 4)},
        {1, 0, wxRect(0, 0, pane_w - sw, pane_h)},
        {0, 0, wxRect(0, 0, pane_w, pane_h)},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scroll bar " << c.scrollbar << ", frame " << c.frame);
        host[setting::mw_scrollbar_enable] = c.scrollbar;
        display->frame_shown = c.frame;
        display->hold_if_following();
        display->force_resize();
        EXPECT_EQ(text_rect(), c.text);
        EXPECT_EQ(display->scroll_bar().IsShown(), c.scrollbar != 0);
        EXPECT_EQ(display->scroll_bar().GetRect(), wxRect(pane_w - sw, 0, sw, pane_h));
        // The hold made just before `force_resize` must be dropped by the relayout.
        EXPECT_TRUE(display->is_following()) << "a relayout returns to the end";
    }
    host[setting::mw_scrollbar_enable] = 1;
}

// Even a `set_geometry` to the same size must re-read the scroll bar setting, and so must a move
// to a new position.
TEST_F(AnsiDisplay, MainWindowFollowsTheScrollBarSettingOnAMoveToo) {
    int& scrollbar_setting = host[setting::mw_scrollbar_enable];
    scrollbar_setting = 0;
    display->set_geometry(0, 0, pane_w, pane_h); // same size: no new buffer
    EXPECT_FALSE(display->scrollbar_is_shown());
    EXPECT_FALSE(display->scroll_bar().IsShown());
    EXPECT_EQ(text_rect().width, pane_w - 4);
    scrollbar_setting = 1;
    display->set_geometry(10, 0, pane_w, pane_h);
    EXPECT_TRUE(display->scroll_bar().IsShown());
    EXPECT_EQ(text_rect().width, pane_w - display->scroll_bar().GetSize().x - 4);

    // What the menu does: change the setting, then show_scrollbar.
    scrollbar_setting = 0;
    display->show_scrollbar(false);
    EXPECT_EQ(text_rect().width, pane_w - 4);
    expect_frame(painted(), grey, white);
}

// A plain vorn_ansi_display placed under the main pane, 100 high, so its text rect is 96 high
// after the 2-pixel frame inset. With the bar hidden, the frame reaches the last column: the outer
// white ring is at pane_w-1 and the inner grey ring one pixel in.
TEST_F(AnsiDisplay, HidingThePaneScrollBarWidensTheTextAndTheFrame) {
    vorn_ansi_display* pane = new vorn_ansi_display(frame, &host, wxID_ANY, "plain pane");
    pane->set_geometry(0, 210, pane_w, 100);
    const int sw = pane->scroll_bar().GetSize().x;
    EXPECT_EQ(pane->text_control().GetRect(), wxRect(2, 2, pane_w - sw - 4, 96));
    pane->show_scrollbar(false);
    EXPECT_FALSE(pane->scroll_bar().IsShown());
    EXPECT_EQ(pane->text_control().GetRect(), wxRect(2, 2, pane_w - 4, 96));
    vorn_bitmap b(pane_w, 100);
    pane->render(&b);
    EXPECT_EQ(at(b, pane_w - 1, 50), white);
    EXPECT_EQ(at(b, pane_w - 2, 50), grey);
    pane->show_scrollbar(true);
    EXPECT_TRUE(pane->scroll_bar().IsShown());
    EXPECT_EQ(pane->text_control().GetRect().width, pane_w - sw - 4);
}

// While updates are suspended, clearing and adding 80 colored lines must leave the text control as
// it was. Resuming must then show exactly the new lines, with no old ones and no escape codes in
// the text, with the view at the end and the thumb in step.
TEST_F(AnsiDisplay, ResumeShowsTheWholeRenderListAtTheEnd) {
    add_lines(5, "old ");
    display->suspend_updates();
    display->clear_display();
    display->set_ansi_codes(1, 0x31);
    std::string expected;
    for (int i = 0; i < 80; i++) {
        const std::string line = "new " + std::to_string(i);
        // Each color sequence given here is 5 bytes long, so the length argument takes all of it.
        display->add_ansi_text(i % 2 ? "\x1b[32m" : "\x1b[33m", 5);
        display->add_text((line + "\n").c_str());
        expected += line + "\n";
    }
    std::string before;
    model().line_text(0, &before);
    EXPECT_EQ(before, "old 0") << "the control is untouched while suspended";

    display->resume_updates();
    std::string shown;
    // Blank lines are skipped so only the text lines are compared with `expected`.
    for (int n = 0; n <= model().current_line(); n++) {
        std::string line;
        if (model().line_text(n, &line) && !line.empty())
            shown += line + "\n";
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(model().bottom_line(), model().current_line());
    EXPECT_EQ(display->scroll_bar().GetThumbPosition(), display->core().scroll_bar_state().first);
    EXPECT_TRUE(display->is_following());
}

TEST_F(AnsiDisplay, NewFontAndWrapSettingRebuildTheViewAndTheScrollBar) {
    display->add_text(std::string(400, 'w').c_str());
    display->add_text("\n");
    add_lines(40);
    const int wrapped_lines = model().current_line();
    const int old_page = display->scroll_bar().GetThumbSize();

    vorn_font big(16, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    display->set_display_font(&big);
    const ansi_scroll_bar_state s = display->core().scroll_bar_state();
    EXPECT_LT(s.page, old_page);
    EXPECT_EQ(display->scroll_bar().GetThumbSize(), s.page);
    EXPECT_EQ(display->scroll_bar().GetRange(), s.last);
    EXPECT_GT(model().current_line(), wrapped_lines) << "wider glyphs wrap into more lines";
    display->set_display_font(text_font);

    display->set_wrap_and_rerender(false);
    EXPECT_LT(model().current_line(), wrapped_lines);
    std::string first;
    model().line_text(0, &first);
    EXPECT_EQ(first, std::string(400, 'w'));
    EXPECT_EQ(model().bottom_line(), model().current_line());
}

// The login switch sets the display font every time: the same font, unchanged, with the same
// compact setting keeps lines, view and selection; a change of size or of the compact setting
// rewraps and resets the scroll bar.
TEST_F(AnsiDisplay, SameFontAgainKeepsTheLinesAndAChangedOneRewraps) {
    host[setting::compact_mode] = 0;
    add_lines(300, "a line long enough to be wrapped in a pane this narrow, number ");
    display->set_display_font(text_font);
    const int points = text_font->GetPointSize();
    struct step {
        const char* what;
        int points;
        int compact;
        bool rewraps;
    };
    const step steps[] = {
        {"the same font", points, 0, false},        {"the same font again", points, 0, false},
        {"a larger size", points + 4, 0, true},     {"that size again", points + 4, 0, false},
        {"compact on", points + 4, 1, true},        {"compact again", points + 4, 1, false},
        {"compact off, old size", points, 0, true},
    };
    for (const step& s : steps) {
        if (text_font->GetPointSize() != s.points)
            text_font->SetPointSize(s.points);
        host[setting::compact_mode] = s.compact;
        model().selection.selection_active = 1;
        display->scroll_bar().SetScrollbar(0, 1, 2, 1); // a stale range shows whether it was set
        const long before = model().rewrap_count();
        display->set_display_font(text_font);
        EXPECT_EQ(model().rewrap_count() - before, s.rewraps ? 1 : 0) << s.what;
        EXPECT_EQ(model().selection.selection_active, s.rewraps ? 0 : 1) << s.what;
        EXPECT_EQ(display->scroll_bar().GetRange(),
                  s.rewraps ? display->core().scroll_bar_state().last : 2)
            << s.what;
        int glyph_height = 0;
        text_font->GetGlyphSize('f', nullptr, &glyph_height);
        // Compact mode takes one pixel from the line height. Example: with a glyph 15 pixels high,
        // the line height is 15 normally and 14 with compact on.
        EXPECT_EQ(model().line_height(), glyph_height - s.compact) << s.what;
    }
    // Clears the selection left active by the last step and rebuilds the bar from the stale range
    // it was given.
    model().selection.selection_active = 0;
    display->update_scrollbar();
}

// A pane that keeps what it is told about completed lines.
class line_recorder : public vorn_ansi_display {
  public:
    using vorn_ansi_display::vorn_ansi_display;
    // Records every line that the pane reports as completed, in the order reported.
    void line_completed(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// A line ending in a newline is reported as soon as it is added. The trailing prompt has no
// newline and is reported only after `partial_line_ticks` calls to `partial_line_tick`.
TEST_F(AnsiDisplay, CompletedLinesAndWaitingPromptsReachTheVirtualHook) {
    line_recorder* pane = new line_recorder(frame, &host, wxID_ANY, "recorder");
    pane->set_geometry(0, 210, pane_w, 100);
    const char text[] = "\x1b[1;31mfirst\nprompt> ";
    // `sizeof text - 1` leaves out the array's terminating NUL.
    pane->add_ansi_text(text, sizeof text - 1);
    EXPECT_EQ(pane->lines, (std::vector<std::string>{"31mfirst"}));
    for (int tick = 0; tick < ansi_display_core::partial_line_ticks; tick++)
        pane->partial_line_tick();
    EXPECT_EQ(pane->lines, (std::vector<std::string>{"31mfirst", "prompt> "}));
}

// Overlays are dummy children of the text control standing in for the automap and the group
// display.
class MainWindowOverlays : public AnsiDisplay {
  protected:
    void SetUp() override {
        AnsiDisplay::SetUp();
        automap =
            new wxWindow(&display->text_control(), wxID_ANY, wxDefaultPosition, wxSize(80, 60));
        group = new wxWindow(&display->text_control(), wxID_ANY, wxDefaultPosition, wxSize(20, 20));
        host.logged_in = true;
        host[setting::automap_display] = 1;
        host[setting::group_status_display] = 1;
        display->set_group_overlay(
            group, [](int w) { return w / 2; }, [this] { return group_members; });
    }
    bool group_members = true;
    wxWindow* automap = nullptr;
    wxWindow* group = nullptr;
};

// The automap keeps its 80x60 size, placed 8 pixels from the top and right edges. The group sits
// 10 pixels below it at the automap's width, and its height is half of 80, which is 40. Once the
// automap is hidden, whether from logging out or from the setting being off, the group moves up to
// y=8.
TEST_F(MainWindowOverlays, AutomapAtTheTopRightAndGroupBelowIt) {
    display->set_automap_overlay(automap, 4);
    display->force_resize();
    const int W = text_rect().width;
    EXPECT_EQ(automap->GetRect(), wxRect(W - 80 - 8, 8, 80, 60));
    EXPECT_TRUE(automap->IsShown());
    EXPECT_EQ(group->GetRect(), wxRect(W - 80 - 8, 8 + 60 + 10, 80, 40));

    struct map_case {
        bool logged_in, map_on;
    } hidden[] = {{true, false}, {false, true}};
    for (const map_case& c : hidden) {
        host.logged_in = c.logged_in;
        host[setting::automap_display] = c.map_on;
        display->force_resize();
        EXPECT_FALSE(automap->IsShown());
        EXPECT_EQ(group->GetRect(), wxRect(W - 80 - 8, 8, 80, 40)) << "the group moves up";
    }
}

// With no automap, the group is a fifth of the text width, 10 pixels in from the top and right.
// Example: with W=280 it is 56 wide and 28 high at x=214. It hides when its setting is 0, and also
// when the setting is 2 and there are no members.
TEST_F(MainWindowOverlays, GroupAloneTakesAFifthOfTheWidthAndHidesWhenOffOrEmpty) {
    display->force_resize();
    const int W = text_rect().width;
    EXPECT_EQ(group->GetRect(), wxRect(W - W / 5 - 10, 10, W / 5, W / 5 / 2));
    EXPECT_TRUE(group->IsShown());
    // A new width moves it along.
    display->set_geometry(0, 0, pane_w + 50, pane_h);
    const int W2 = text_rect().width;
    EXPECT_EQ(group->GetRect(), wxRect(W2 - W2 / 5 - 10, 10, W2 / 5, W2 / 5 / 2));

    host[setting::group_status_display] = 0;
    display->force_resize();
    EXPECT_FALSE(group->IsShown());
    group->Show();
    host[setting::group_status_display] = 2;
    group_members = false;
    display->force_resize();
    EXPECT_FALSE(group->IsShown());
}

// Overlays reparented to the frame are no longer inside the text control, so the relayout must
// leave their positions and visibility as they were set.
TEST_F(MainWindowOverlays, WindowsNotInsideTheTextAreAlone) {
    group->Reparent(frame);
    group->SetSize(5, 6, 20, 20);
    automap->Reparent(frame);
    automap->SetSize(7, 8, 80, 60);
    display->set_automap_overlay(automap, 4);
    host[setting::group_status_display] = 0;
    display->force_resize();
    EXPECT_EQ(group->GetRect(), wxRect(5, 6, 20, 20));
    EXPECT_TRUE(group->IsShown());
    EXPECT_EQ(automap->GetRect(), wxRect(7, 8, 80, 60));
    EXPECT_TRUE(automap->IsShown());
}

} // namespace

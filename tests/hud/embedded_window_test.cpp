// vorn_embedded_window under a real toolkit: geometry and its back buffer, the paint cycle, the
// animation list and the flash.
#include "hud/vorn_embedded_window.h"
#include "tests/support/log_capture.h"
#include "tests/support/widget_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <array>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/frame.h>

namespace {

class probe_window : public vorn_embedded_window {
  public:
    explicit probe_window(wxWindow* parent)
        : vorn_embedded_window(parent, nullptr, wxID_ANY, "probe") {}
    void on_resize(bool recreated) override { resizes.push_back(recreated); }
    void render(vorn_bitmap* target) override {
        renders++;
        vorn_color red = {255, 0, 0};
        target->SetPixel(0, 0, &red);
    }
    bool animation_callback(int elapsed_ms) override {
        calls++;
        if (on_callback)
            on_callback(this);
        return flashing ? flash_tick(elapsed_ms) : keep;
    }
    std::vector<bool> resizes;
    int renders = 0, calls = 0;
    bool keep = true, flashing = false;
    std::function<void(probe_window*)> on_callback;
};

// A window that does not override the animation step.
class plain_window : public vorn_embedded_window {
  public:
    explicit plain_window(wxWindow* parent)
        : vorn_embedded_window(parent, nullptr, wxID_ANY, "plain") {}
    void on_resize(bool) override {}
    void render(vorn_bitmap*) override {}
};

using rgb = std::array<uint8_t, 3>;

// Colors that change in every channel from pixel to pixel and from phase to phase, so a swapped
// channel, a shifted row or column, or a stale rectangle shows on screen.
rgb pattern(int phase, int x, int y) {
    return rgb{(uint8_t)(x * 7 + y * 3 + phase * 101), (uint8_t)(x * 3 + y * 11 + phase * 53),
               (uint8_t)((x ^ y) + phase * 29)};
}

// Draws the whole pattern of its phase into the back buffer on every paint.
class pattern_window : public vorn_embedded_window {
  public:
    explicit pattern_window(wxWindow* parent)
        : vorn_embedded_window(parent, nullptr, wxID_ANY, "pattern") {}
    void on_resize(bool) override {}
    void render(vorn_bitmap* target) override {
        for (int y = 0; y < target->height(); y++)
            for (int x = 0; x < target->width(); x++) {
                const rgb c = pattern(phase, x, y);
                target->SetPixel(x, y, c[0], c[1], c[2]);
            }
    }
    int phase = 0;
};

// What the X server shows of a window: read from the root window, as anyone looking at the screen
// would see it, over a connection of our own.
class screen_reader {
  public:
    screen_reader() : display(XOpenDisplay(getenv("DISPLAY"))) {}
    ~screen_reader() {
        if (display)
            XCloseDisplay(display);
    }
    bool ok() const { return display != nullptr; }

    // Empty when every pixel of w is expected(x, y); else the first difference and the count.
    std::string differences(wxWindow* w, const std::function<rgb(int, int)>& expected) {
        const wxPoint at = w->GetScreenPosition();
        const wxSize size = w->GetClientSize();
        XImage* image = XGetImage(display, DefaultRootWindow(display), at.x, at.y, (unsigned)size.x,
                                  (unsigned)size.y, AllPlanes, ZPixmap);
        if (!image)
            return "no screen image";
        std::string first;
        int count = 0;
        for (int y = 0; y < size.y; y++)
            for (int x = 0; x < size.x; x++) {
                const unsigned long v = XGetPixel(image, x, y);
                const rgb seen{channel(v, image->red_mask), channel(v, image->green_mask),
                               channel(v, image->blue_mask)};
                const rgb want = expected(x, y);
                if (seen == want)
                    continue;
                if (count++ == 0)
                    first = "at " + std::to_string(x) + "," + std::to_string(y) + " seen " +
                            describe(seen) + " expected " + describe(want);
            }
        XDestroyImage(image);
        return count ? first + " (" + std::to_string(count) + " pixels differ)" : "";
    }

  private:
    static uint8_t channel(unsigned long v, unsigned long mask) {
        if (!mask)
            return 0;
        while (!(mask & 1)) {
            mask >>= 1;
            v >>= 1;
        }
        return (uint8_t)(v & mask);
    }
    static std::string describe(const rgb& c) {
        return std::to_string(c[0]) + "/" + std::to_string(c[1]) + "/" + std::to_string(c[2]);
    }
    Display* display;
};

class EmbeddedWindow : public widget_fixture {
  protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(400, 300));
        ASSERT_TRUE(show_and_wait(frame)) << "the frame was never painted";
    }
    void TearDown() override { EXPECT_TRUE(destroy_and_wait(frame)); }
    wxFrame* frame = nullptr;
};

TEST_F(EmbeddedWindow, GeometryKeepsOrRecreatesTheBackBuffer) {
    probe_window* w = new probe_window(frame);
    EXPECT_EQ(w->back_buffer().width(), 20);

    w->set_geometry(10, 10, 100, 50);
    const uint8_t* first = w->back_buffer().data();
    w->set_geometry(30, 40, 100, 50); // same size, new place
    EXPECT_EQ(w->back_buffer().data(), first);
    EXPECT_EQ(w->resizes, (std::vector<bool>{true, false}));
    EXPECT_EQ(w->GetPosition(), wxPoint(30, 40));

    w->set_geometry(0, 0, 0, -5); // never an empty side
    EXPECT_EQ(w->back_buffer().width(), 1);
    EXPECT_EQ(w->back_buffer().height(), 1);
    EXPECT_EQ(w->GetSize(), wxSize(1, 1));

    w->set_size(60, 30);
    EXPECT_EQ(w->GetSize(), wxSize(60, 30));
    EXPECT_EQ(w->back_buffer().width(), 60);
    w->force_resize();
    EXPECT_EQ(w->resizes.back(), true);
}

TEST_F(EmbeddedWindow, OnlyShownWindowsRender) {
    probe_window* shown = new probe_window(frame);
    probe_window* hidden = new probe_window(frame);
    shown->set_geometry(0, 0, 50, 50);
    hidden->set_geometry(60, 0, 50, 50);
    hidden->Hide();
    shown->request_repaint();
    hidden->request_repaint();
    shown->Update();
    hidden->Update();
    ASSERT_TRUE(pump_until([&] { return shown->renders > 0; }));
    // Both asked at once, so the cycle that drew the shown window had the hidden one's request.
    EXPECT_EQ(hidden->renders, 0);
    EXPECT_EQ(shown->back_buffer().pixel(0, 0)[0], 255);
}

TEST_F(EmbeddedWindow, AnimationListSurvivesCallbacksThatUnlinkOrDestroy) {
    probe_window* a = new probe_window(frame);
    probe_window* b = new probe_window(frame);
    probe_window* c = new probe_window(frame);
    start_animation(a);
    start_animation(b);
    start_animation(c);
    start_animation(b); // already in: not twice
    EXPECT_EQ(animation_list_length(), 3);

    // c runs first (newest first) and destroys b, which comes next.
    c->on_callback = [&](probe_window*) {
        delete b;
        b = nullptr;
    };
    a->keep = false;
    run_animations(20);
    EXPECT_EQ(c->calls, 1);
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(animation_list_length(), 1); // b destroyed, a dropped out
    c->on_callback = [](probe_window* self) { stop_animation(self); };
    run_animations(20);
    EXPECT_EQ(animation_list_length(), 0);

    // A window destroyed while animating leaves the list.
    probe_window* d = new probe_window(frame);
    start_animation(d);
    delete d;
    EXPECT_EQ(animation_list_length(), 0);

    // The base step logs and leaves the list.
    log_capture log(1);
    plain_window* p = new plain_window(frame);
    start_animation(p);
    run_animations(20);
    EXPECT_EQ(animation_list_length(), 0);
    EXPECT_NE(log.text().find("Error in vorn_embedded_window::animation_callback(), this handler "
                              "should never be called.\n"),
              std::string::npos);
}

TEST_F(EmbeddedWindow, FlashCountsSixteenStepsAndRestarts) {
    probe_window* w = new probe_window(frame);
    w->flashing = true;
    EXPECT_FALSE(animation_has_work());
    w->start_flash();
    EXPECT_EQ(w->get_flash_steps(), 16);
    EXPECT_TRUE(w->is_animating());
    EXPECT_TRUE(animation_has_work()) << "a flash needs the tick";
    for (int i = 0; i < 50; i++) // 1 s: five steps of 200 ms
        run_animations(20);
    EXPECT_EQ(w->get_flash_steps(), 11);
    w->start_flash();
    EXPECT_EQ(w->get_flash_steps(), 16);
    for (int i = 0; i < 160; i++)
        run_animations(20);
    EXPECT_EQ(w->get_flash_steps(), 0);
    EXPECT_FALSE(w->is_animating());
    EXPECT_FALSE(animation_has_work()) << "a flash that ended leaves the tick nothing to do";
    EXPECT_EQ(w->calls, 50 + 160);
}

TEST_F(EmbeddedWindow, ScreenShowsThePictureAfterPartialAndFullRepaints) {
    screen_reader screen;
    ASSERT_TRUE(screen.ok());
    pattern_window* w = new pattern_window(frame);
    w->set_geometry(10, 10, 200, 120);
    w->request_repaint();
    std::string last;
    auto shows = [&](const std::function<rgb(int, int)>& expected) {
        return pump_until([&] { return (last = screen.differences(w, expected)).empty(); });
    };
    EXPECT_TRUE(shows([](int x, int y) { return pattern(0, x, y); })) << last;

    // A band of text rows at an odd offset: it alone changes on screen.
    const wxRect band(13, 7, 150, 13);
    w->phase = 1;
    w->request_repaint(band.x, band.y, band.width, band.height);
    EXPECT_TRUE(shows([&](int x, int y) { return pattern(band.Contains(x, y) ? 1 : 0, x, y); }))
        << last;

    w->request_repaint();
    EXPECT_TRUE(shows([](int x, int y) { return pattern(1, x, y); })) << last;
}

} // namespace

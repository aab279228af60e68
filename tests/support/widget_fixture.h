// Test helper: the base fixture of display tests, an active toolkit event loop that a test drives
// until the condition it waits for holds, rather than for a fixed time.
#pragma once

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/window.h>

// Counts the paint events a window receives while it exists; the window's own handler still
// draws. Must go away before the window does.
class paint_counter {
  public:
    explicit paint_counter(wxWindow* w) : window(w) {
        window->Bind(wxEVT_PAINT, &paint_counter::on_paint, this);
    }
    ~paint_counter() { window->Unbind(wxEVT_PAINT, &paint_counter::on_paint, this); }
    paint_counter(const paint_counter&) = delete;
    paint_counter& operator=(const paint_counter&) = delete;
    int count() const { return paints; }

  private:
    // Runs before the window's own (static) handler, which Skip() lets draw as usual.
    void on_paint(wxPaintEvent& event) {
        paints++;
        event.Skip();
    }
    wxWindow* window;
    int paints = 0;
};

class widget_fixture : public ::testing::Test {
  protected:
    // How long a condition may take: far more than any takes on a loaded machine, so that only a
    // fault reaches it.
    static constexpr std::chrono::milliseconds generous_deadline{10000};

    widget_fixture() : loop(new wxGUIEventLoop), activator(new wxEventLoopActivator(loop.get())) {}
    ~widget_fixture() override {
        activator.reset();
        loop.reset();
    }
    widget_fixture(const widget_fixture&) = delete;
    widget_fixture& operator=(const widget_fixture&) = delete;

    // Dispatches events (timers, paints, idle-time deletion) until predicate holds or deadline
    // has passed; returns whether it held. A predicate that already holds returns at once.
    bool pump_until(const std::function<bool()>& predicate,
                    std::chrono::milliseconds deadline = generous_deadline) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        for (;;) {
            if (predicate())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            pump_once();
        }
    }

    // Dispatches events for a fixed time. Only for showing that something does not happen,
    // where there is no event to wait for; the caller says why.
    void pump_for(std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end)
            pump_once();
    }

    // Runs cause (which should lead to a repaint of window) and waits until window has been
    // painted after it.
    bool wait_for_paint(wxWindow* window, const std::function<void()>& cause) {
        paint_counter paints(window);
        cause();
        return pump_until([&] { return paints.count() > 0; });
    }

    // Shows a top-level window, runs after_show, and waits until pane (the window itself when
    // null) is on screen: painted for the first time. A pane's geometry belongs in after_show,
    // since showing a frame fits its only child to the client area.
    bool show_and_wait(wxWindow* top, wxWindow* pane = nullptr,
                       const std::function<void()>& after_show = nullptr) {
        return wait_for_paint(pane ? pane : top, [&] {
            top->Show();
            if (after_show)
                after_show();
        });
    }

    // Destroys a top-level window and waits for its deletion, which the toolkit defers to idle
    // time. The pointer is only compared afterwards, never followed.
    bool destroy_and_wait(wxWindow* top) {
        top->Destroy();
        return pump_until([top] { return !wxTheApp->IsScheduledForDestruction(top); });
    }

  private:
    void pump_once() {
        while (loop->Pending())
            loop->Dispatch();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    std::unique_ptr<wxGUIEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> activator;
};

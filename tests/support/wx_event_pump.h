// Test helper: an active toolkit event loop that display tests drive for a given time.
#pragma once

#include <chrono>
#include <memory>
#include <thread>
#include <wx/app.h>
#include <wx/evtloop.h>

class wx_event_pump {
  public:
    wx_event_pump() : loop(new wxGUIEventLoop), activator(new wxEventLoopActivator(loop.get())) {}
    ~wx_event_pump() {
        activator.reset();
        loop.reset();
    }
    wx_event_pump(const wx_event_pump&) = delete;
    wx_event_pump& operator=(const wx_event_pump&) = delete;

    // Dispatches events (timers, paints, idle deletion) for about ms milliseconds.
    void run_for(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            while (loop->Pending())
                loop->Dispatch();
            wxTheApp->ProcessIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

  private:
    std::unique_ptr<wxGUIEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> activator;
};

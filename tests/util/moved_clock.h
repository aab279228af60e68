// moved_clock: a session_clock a test moves by hand, awake (both clocks) or asleep (boot time
// only).
#pragma once

#include "util/session_clock.h"

class moved_clock : public session_clock {
  public:
    int64_t boottime_ms() const override { return boot; }
    int64_t monotonic_ms() const override { return mono; }
    // Time passes with the machine awake.
    void pass(int64_t ms) {
        boot += ms;
        mono += ms;
    }
    // The machine sleeps: only the boot-time clock goes on.
    void sleep(int64_t ms) { boot += ms; }

    // Apart from the start, as the machine's clocks are once it has slept.
    int64_t boot = 7200 * 1000;
    int64_t mono = 3600 * 1000;
};

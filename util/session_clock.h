// session_clock: the two clocks a long session is measured by, behind one small interface so tests
// can move them: the one that counts the time the machine was suspended and the one that does not.
#pragma once

#include <cstdint>

class session_clock {
  public:
    virtual ~session_clock() = default;
    // Milliseconds since boot, the time asleep included (CLOCK_BOOTTIME).
    virtual int64_t boottime_ms() const = 0;
    // Milliseconds of a clock that stands still while the machine sleeps (CLOCK_MONOTONIC).
    virtual int64_t monotonic_ms() const = 0;
};

// The machine's clocks.
const session_clock& system_session_clock();

// The longest nap of a wait that counts the time asleep: a machine that slept past the end of the
// wait finds it over within this long of waking.
constexpr int suspend_aware_nap_ms = 60 * 1000;

// Waits ms milliseconds of clock's boot time, so time the machine spends suspended counts towards
// the wait, in naps of at most suspend_aware_nap_ms taken by nap (sleep_ms in the program).
void wait_counting_suspend(int64_t ms, const session_clock& clock, void (*nap)(int ms));

// session_clock: the machine's boot-time and monotonic clocks, and a wait that counts suspend.
#include "util/session_clock.h"

#include <algorithm>
#include <ctime>

namespace {

// 0 when the clock cannot be read. For example, 5 s and 250000000 ns give 5250.
int64_t read_ms(clockid_t id) {
    struct timespec ts;
    if (clock_gettime(id, &ts) != 0)
        return 0;
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

class machine_clock : public session_clock {
  public:
    int64_t boottime_ms() const override { return read_ms(CLOCK_BOOTTIME); }
    int64_t monotonic_ms() const override { return read_ms(CLOCK_MONOTONIC); }
};

} // namespace

const session_clock& system_session_clock() {
    static const machine_clock clock;
    return clock;
}

// A negative ms counts as 0, so the call returns without napping. Boot time is read again after
// each nap, so time spent asleep shortens the wait. For example, 150000 ms with no suspend gives
// naps of 60000, 60000 and 30000.
void wait_counting_suspend(int64_t ms, const session_clock& clock, void (*nap)(int ms)) {
    const int64_t end = clock.boottime_ms() + std::max<int64_t>(ms, 0);
    for (int64_t now = clock.boottime_ms(); now < end; now = clock.boottime_ms())
        nap((int)std::min<int64_t>(end - now, suspend_aware_nap_ms));
}

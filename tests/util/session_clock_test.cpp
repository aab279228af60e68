// The session's clocks: the machine's pair, and a wait that counts the time the machine sleeps.
#include "util/session_clock.h"

#include "tests/util/moved_clock.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(SessionClock, MachineClocksRunTogetherWhileAwake) {
    const session_clock& clock = system_session_clock();
    const int64_t boot = clock.boottime_ms(), mono = clock.monotonic_ms();
    EXPECT_GT(mono, 0);
    // Boot time counts every sleep since the machine started; monotonic time none of them.
    EXPECT_GE(boot - mono, -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int64_t boot_passed = clock.boottime_ms() - boot,
                  mono_passed = clock.monotonic_ms() - mono;
    EXPECT_GE(mono_passed, 49);
    EXPECT_LT(mono_passed, 5000);
    EXPECT_NEAR(boot_passed, mono_passed, 2);
}

// The clock the naps move, and what each nap was asked for.
moved_clock nap_clock;
std::vector<int> naps;
int64_t sleep_in_first_nap = 0;

void moved_nap(int ms) {
    if (naps.empty())
        nap_clock.sleep(sleep_in_first_nap);
    naps.push_back(ms);
    nap_clock.pass(ms);
}

TEST(SessionClock, WaitCountsTheTimeTheMachineSleeps) {
    constexpr int64_t six_hours = 6 * 3600 * 1000;
    struct wait_case {
        const char* what;
        int64_t wait_ms, slept_ms;
        size_t naps;
        int last_nap_ms;
    };
    const wait_case cases[] = {
        {"awake: six hours in one-minute naps", six_hours, 0, 360, 60000},
        {"asleep for all of it: over after the first nap", six_hours, six_hours, 1, 60000},
        {"asleep for some: the rest is waited", six_hours, six_hours - 90000, 2, 30000},
        {"a short wait is one nap", 3000, 0, 1, 3000},
        {"nothing to wait", 0, 0, 0, 0},
    };
    for (const wait_case& c : cases) {
        SCOPED_TRACE(c.what);
        naps.clear();
        sleep_in_first_nap = c.slept_ms;
        const int64_t start = nap_clock.boottime_ms();
        wait_counting_suspend(c.wait_ms, nap_clock, moved_nap);
        EXPECT_EQ(naps.size(), c.naps);
        if (!naps.empty()) {
            EXPECT_EQ(naps.back(), c.last_nap_ms);
        }
        for (int ms : naps)
            EXPECT_LE(ms, suspend_aware_nap_ms);
        EXPECT_GE(nap_clock.boottime_ms() - start, c.wait_ms);
    }
}

} // namespace

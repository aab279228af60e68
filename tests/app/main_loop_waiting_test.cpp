// Whether the toolkit's main loop has events waiting, asked from inside one of its own callbacks
// as the tick asks while it reads: sources at default priority count, idle work does not, and
// nothing is taken from the loop by asking.
#include "tests/support/widget_fixture.h"
#include "util/main_loop_waiting.h"

#include <glib-unix.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct pipe_pair {
    int fds[2] = {-1, -1};
    pipe_pair() { EXPECT_EQ(pipe(fds), 0); }
    ~pipe_pair() {
        close(fds[0]);
        close(fds[1]);
    }
};

// A readable descriptor at the loop's default priority, as a bus connection or the display is.
gboolean drain(gint fd, GIOCondition, gpointer served) {
    char byte;
    if (read(fd, &byte, 1) == 1)
        ++*static_cast<int*>(served);
    return G_SOURCE_CONTINUE;
}

struct asked_from_callback {
    bool answer = false;
    bool asked = false;
};

gboolean ask(gpointer data) {
    auto* asked = static_cast<asked_from_callback*>(data);
    asked->answer = main_loop_has_waiting_events();
    asked->asked = true;
    return G_SOURCE_REMOVE;
}

class MainLoopWaiting : public widget_fixture {
  protected:
    // Asks from inside a callback of the loop, as the tick does, and runs the loop until asked.
    bool ask_from_inside() {
        asked_from_callback asked;
        g_timeout_add(0, ask, &asked);
        EXPECT_TRUE(pump_until([&] { return asked.asked; }));
        return asked.answer;
    }
};

TEST_F(MainLoopWaiting, DefaultPriorityWorkCountsIdleWorkDoesNotAndNothingIsTaken) {
    pipe_pair p;
    int served = 0;
    const guint watch = g_unix_fd_add(p.fds[0], G_IO_IN, drain, &served);
    pump_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(ask_from_inside()) << "a quiet loop has nothing waiting";

    // Idle work (lower priority) does not count. (It is always ready: asked outside the loop.)
    const guint idle = g_idle_add([](gpointer) { return G_SOURCE_CONTINUE; }, nullptr);
    EXPECT_FALSE(main_loop_has_waiting_events()) << "idle work is not waiting input";
    g_source_remove(idle);

    // A descriptor that became readable does, and the loop still serves it afterwards.
    ASSERT_EQ(write(p.fds[1], "x", 1), 1);
    EXPECT_TRUE(ask_from_inside());
    EXPECT_TRUE(pump_until([&] { return served == 1; })) << "asking took the event away";
    EXPECT_FALSE(ask_from_inside()) << "once served, nothing waits";

    // A timer that is due does too.
    bool fired = false;
    const guint later = g_timeout_add(
        1, [](gpointer f) { return *static_cast<bool*>(f) = true, G_SOURCE_REMOVE; }, &fired);
    usleep(5000);
    EXPECT_TRUE(main_loop_has_waiting_events());
    EXPECT_TRUE(pump_until([&] { return fired; }));
    (void)later;
    g_source_remove(watch);
}

} // namespace

#include "app/tick_pacer.h"

#include "app/descriptor_watch.h"
#include "app/session_end.h"
#include "util/session_clock.h"

#include <algorithm>
#include <cstdlib>

tick_pacer::tick_pacer(wxEvtHandler& owner, int tick_timer_id, int wake_timer_id, int tick_ms,
                       steps& paced)
    : paced(paced), tick_ms(tick_ms), tick_timer_id(tick_timer_id), wake_timer_id(wake_timer_id),
      tick_timer(&owner, tick_timer_id), wake_timer(&owner, wake_timer_id) {}

tick_pacer::~tick_pacer() {
    stop();
}

void tick_pacer::start() {
    socket_watch = std::make_unique<descriptor_watch>([this] { wake(true); });
    wake_pipe_watch = std::make_unique<descriptor_watch>([this] {
        drain_main_loop_wake();
        wake();
    });
    if (open_main_loop_wake())
        wake_pipe_watch->watch(main_loop_wake_descriptor(), false);
    // The first tick connects; the tick rests once nothing is left to do.
    tick_timer.Start(tick_ms);
}

void tick_pacer::stop() {
    socket_watch.reset();
    wake_pipe_watch.reset();
    tick_timer.Stop();
    wake_timer.Stop();
}

bool tick_pacer::timer_fired(int id) {
    if (id == tick_timer_id) {
        run();
        return true;
    }
    if (id == wake_timer_id) {
        wake_at_ms = -1;
        wake();
        return true;
    }
    return false;
}

void tick_pacer::run() {
    // A tick never runs inside another (a handler it calls may run the loop).
    if (in_tick)
        return;
    in_tick = true;
    tick_count++;
    paced.run_steps();
    in_tick = false;
    if (tick_observer)
        tick_observer();
    tick_or_rest();
}

void tick_pacer::tick_or_rest() {
    if (!socket_watch)
        return; // stopped by the tick itself (the window is going)
    if (paced.steps_have_work()) {
        socket_watch->stop();
        wake_timer.Stop();
        wake_at_ms = -1;
        if (!tick_timer.IsRunning())
            tick_timer.Start(tick_ms);
        return;
    }
    tick_timer.Stop();
    watch_while_resting();
}

void tick_pacer::watch_while_resting() {
    socket_watch->watch(paced.socket_descriptor(), paced.socket_wants_write());
    const int due = paced.steps_due_in_ms();
    if (due < 0) {
        wake_timer.Stop();
        wake_at_ms = -1;
        return;
    }
    // The same deadline found again (each pass of the loop asks) leaves the timer as it is.
    const int64_t at = system_session_clock().monotonic_ms() + due;
    if (wake_timer.IsRunning() && std::abs(at - wake_at_ms) <= 1)
        return;
    wake_at_ms = at;
    wake_timer.StartOnce(std::max(due, 1));
}

void tick_pacer::wake(bool socket_ready) {
    if (!socket_watch || !paced.may_tick() || in_tick || tick_timer.IsRunning())
        return;
    // A socket that became ready is the poll's work, which no query can see beforehand.
    if (socket_ready || paced.steps_have_work())
        run();
    else
        watch_while_resting();
}

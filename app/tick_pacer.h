// tick_pacer: when the main window's tick runs. It runs every tick_ms while a step of it has
// work, and rests otherwise, until something may have given a step work: the game socket ready
// (readable, or writable while bytes wait), the pipe that signals and other threads write to, a
// step's deadline, or any event of the toolkit (the window tells it with wake()). The tick then
// runs at once and the timer starts again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <wx/timer.h>

class descriptor_watch;

class tick_pacer {
  public:
    // What is paced: the tick's steps, and what they wait for.
    class steps {
      public:
        virtual ~steps() = default;
        // The tick itself.
        virtual void run_steps() = 0;
        // Whether a step has work now.
        virtual bool steps_have_work() const = 0;
        // How long until a step's work falls due at a time, in milliseconds; -1 when none waits.
        virtual int steps_due_in_ms() const = 0;
        // The game socket to watch while resting (-1: none), and whether for writing too.
        virtual int socket_descriptor() const = 0;
        virtual bool socket_wants_write() const = 0;
        // False while the window is not whole yet or is going: nothing runs then.
        virtual bool may_tick() const = 0;
    };

    // The timers send their events to owner with these ids; the owner hands them to
    // timer_fired.
    tick_pacer(wxEvtHandler& owner, int tick_timer_id, int wake_timer_id, int tick_ms,
               steps& paced);
    ~tick_pacer();
    tick_pacer(const tick_pacer&) = delete;
    tick_pacer& operator=(const tick_pacer&) = delete;

    // Opens the watches and starts the timer for the first tick; stop() ends everything.
    void start();
    void stop();
    // A timer event of the owner's; false when it was none of the pacer's timers.
    bool timer_fired(int id);
    // Something happened that may have given a step work: a resting tick runs at once if so,
    // and always when the game socket became ready.
    void wake(bool socket_ready = false);

    // For tests and benchmarks: whether the tick's timer runs, the ticks run, and a call after
    // every tick.
    bool ticking() const { return tick_timer.IsRunning(); }
    long ticks_run() const { return tick_count; }
    void on_every_tick(std::function<void()> observer) { tick_observer = std::move(observer); }

  private:
    // The tick, then the timer kept running or the loop left to rest.
    void run();
    void tick_or_rest();
    // While the tick rests: the socket watched, the next deadline set.
    void watch_while_resting();

    steps& paced;
    const int tick_ms, tick_timer_id, wake_timer_id;
    wxTimer tick_timer;
    wxTimer wake_timer;
    int64_t wake_at_ms = -1; // when the wake timer runs: the monotonic time it is set for
    std::unique_ptr<descriptor_watch> socket_watch;
    std::unique_ptr<descriptor_watch> wake_pipe_watch;
    long tick_count = 0;
    bool in_tick = false;
    std::function<void()> tick_observer;
};

// The connection watch with clocks the tests move: a silent server said and closed, a sleep
// noticed with a ping at once, and the tries to reconnect after a lost connection.
#include "net/connection_watch.h"

#include "net/outgoing_buffer.h"
#include "tests/util/moved_clock.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// The session as the watch sees it; every call is written down with the clock's time since the
// start, in seconds with tenths ("45.0 said: ...").
class session_double : public connection_watch::host {
  public:
    explicit session_double(moved_clock& clock) : clock(clock), start(clock.boottime_ms()) {}

    bool playing() const override { return is_playing; }
    bool connection_open() const override { return is_open; }
    bool reconnect_wanted() const override { return wanted; }
    void say(const std::string& line) override { note("said: " + line); }
    void ping_sent() override { pings++; }
    void restart_ping_timer() override { note("ping timer restarted"); }
    void close_lost(const char* message) override {
        note(std::string("closed: ") + message);
        is_open = is_playing = false;
        watch->closed(close_reason::lost, false);
    }
    void connect_again() override {
        note("connect");
        is_open = true;
    }

    void note(const std::string& what) {
        const int64_t tenths = (clock.boottime_ms() - start) / 100;
        log += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + what + "\n";
    }

    moved_clock& clock;
    int64_t start;
    connection_watch* watch = nullptr;
    bool is_playing = false, is_open = false, wanted = false;
    int pings = 0;
    std::string log;
};

// Every try after a lost connection that lasted a minute, each failing at once.
const char* const ten_tries_log =
    "0.0 said: Reconnecting in 5 seconds; type any line to stop.\n"
    "5.0 said: Reconnecting, try 1 of 10; the next in 10 seconds if this one fails.\n"
    "5.0 connect\n"
    "15.0 said: Reconnecting, try 2 of 10; the next in 20 seconds if this one fails.\n"
    "15.0 connect\n"
    "35.0 said: Reconnecting, try 3 of 10; the next in 40 seconds if this one fails.\n"
    "35.0 connect\n"
    "75.0 said: Reconnecting, try 4 of 10; the next in 80 seconds if this one fails.\n"
    "75.0 connect\n"
    "155.0 said: Reconnecting, try 5 of 10; the next in 160 seconds if this one fails.\n"
    "155.0 connect\n"
    "315.0 said: Reconnecting, try 6 of 10; the next in 300 seconds if this one fails.\n"
    "315.0 connect\n"
    "615.0 said: Reconnecting, try 7 of 10; the next in 300 seconds if this one fails.\n"
    "615.0 connect\n"
    "915.0 said: Reconnecting, try 8 of 10; the next in 300 seconds if this one fails.\n"
    "915.0 connect\n"
    "1215.0 said: Reconnecting, try 9 of 10; the next in 300 seconds if this one fails.\n"
    "1215.0 connect\n"
    "1515.0 said: Reconnecting, try 10 of 10, the last.\n"
    "1515.0 connect\n";

class ConnectionWatch : public ::testing::Test {
  protected:
    void SetUp() override { game_outgoing.clear(); }

    // A character logged in: connected, the login's bytes in, playing.
    void log_in() {
        session.is_open = session.is_playing = true;
        watch.connected();
        watch.received();
    }
    // Time passes in steps of 100 ms with a wake-up after each, and every 15 s the ping timer
    // fires as the main window's does; each_step runs after the wake-up with the time since
    // the start of this run.
    void run_for(int64_t ms, const std::function<void(int64_t)>& each_step = {}) {
        for (int64_t t = 100; t <= ms; t += 100) {
            clock.pass(100);
            const bool pinged = watch.wake().pinged;
            if (t % 15000 == 0 && !pinged)
                watch.send_ping();
            if (each_step)
                each_step(t);
        }
    }
    // The same for a loop that sleeps between wake-ups: it wakes only when the ping timer fires
    // or the watch says something falls due, each_step running after every wake-up.
    void rest_for(int64_t ms, const std::function<void(int64_t)>& each_step = {}) {
        for (int64_t t = 0; t < ms;) {
            int64_t sleep = 15000 - t % 15000;
            const int64_t due = watch.due_in_ms();
            if (due >= 0)
                sleep = std::min(sleep, std::max<int64_t>(due, 1));
            sleep = std::min(sleep, ms - t);
            clock.pass(sleep);
            t += sleep;
            const bool pinged = watch.wake().pinged;
            if (t % 15000 == 0 && !pinged)
                watch.send_ping();
            if (each_step)
                each_step(t);
        }
    }
    // A session in play: the server says something every step.
    void play_for(int64_t ms) {
        run_for(ms, [this](int64_t) { watch.received(); });
    }
    int pings_queued() const {
        const std::string out(game_outgoing.data, (size_t)game_outgoing.count);
        int n = 0;
        for (size_t at = 0; (at = out.find("kxping\n", at)) != std::string::npos; at++)
            n++;
        return n;
    }

    moved_clock clock;
    session_double session{clock};
    connection_watch watch{session, clock};
    int wire = [this] { return session.watch = &watch, 0; }();
};

// In login phase 2 a server that answers nothing after a ping is said to be silent at 45 s and
// the connection closed as lost at 90 s; one that answers late, answers again, or is never asked
// raises nothing.
TEST_F(ConnectionWatch, SilentServerIsSaidAndThenClosed) {
    struct silence_case {
        const char* what;
        bool playing;
        int64_t answer_delay_ms; // each ping's answer comes this much later; -1: never
        int64_t speaks_at_ms;    // the server sends something then; -1: never
        int64_t run_ms;
        const char* log;
    };
    const silence_case cases[] = {
        {"silent from the start", true, -1, -1, 120000,
         "45.0 said: The server has not answered for 45 seconds.\n"
         "90.0 closed: The connection was lost: the server stopped answering.\n"},
        {"speaks again after 60 s", true, -1, 60000, 100000,
         "45.0 said: The server has not answered for 45 seconds.\n"
         "60.0 said: The server answers again.\n"},
        // Guards the ping arithmetic's world: a slow link's late answers are no silence.
        {"answers every ping 2 s late", true, 2000, -1, 200000, ""},
        {"at the name prompt: no pings, no verdict", false, -1, -1, 200000, ""},
    };
    for (const silence_case& c : cases) {
        SCOPED_TRACE(c.what);
        session.log.clear();
        session.start = clock.boottime_ms();
        session.is_open = true;
        session.is_playing = c.playing;
        watch.connected();
        watch.received();
        int64_t answer_at = -1;
        run_for(c.run_ms, [&](int64_t t) {
            if (t % 15000 == 0 && session.is_playing && c.answer_delay_ms >= 0)
                answer_at = t + c.answer_delay_ms;
            if (t == answer_at || t == c.speaks_at_ms)
                watch.received();
        });
        EXPECT_EQ(session.log, c.log);
        watch.closed(close_reason::requested, false);
    }
}

// A loop that wakes only for the ping timer and when the watch says something falls due sees the
// silence and every try at the moment one waking every 100 ms does; with nothing to judge or try,
// nothing falls due.
TEST_F(ConnectionWatch, ALoopWakingOnlyWhenDueMissesNothing) {
    log_in();
    EXPECT_EQ(watch.due_in_ms(), -1) << "no ping unanswered yet";
    session.log.clear();
    session.start = clock.boottime_ms();
    rest_for(120000);
    EXPECT_EQ(session.log, "45.0 said: The server has not answered for 45 seconds.\n"
                           "90.0 closed: The connection was lost: the server stopped answering.\n");

    session.wanted = true;
    log_in();
    play_for(60000);
    session.log.clear();
    session.start = clock.boottime_ms();
    session.is_open = session.is_playing = false;
    watch.closed(close_reason::lost, false);
    rest_for(3600 * 1000, [&](int64_t) {
        if (session.is_open) {
            session.is_open = false;
            watch.closed(close_reason::connect_failed, false);
        }
    });
    EXPECT_EQ(session.log, ten_tries_log);
    EXPECT_EQ(watch.due_in_ms(), -1) << "after the last try";
}

// None of it sends more than the ping timer's one "kxping" per 15 s.
TEST_F(ConnectionWatch, SilenceSendsNoExtraPings) {
    log_in();
    run_for(89000);
    EXPECT_EQ(pings_queued(), 5);
    EXPECT_EQ(session.pings, 5);
}

// The two clocks parting by 10 minutes is a sleep: the line, and while playing a ping at once
// with the ping timer started anew; the 45 s rule counts from then. A gap of 1 s (or of the
// threshold itself) is nothing.
TEST_F(ConnectionWatch, ResumeFromSleepIsSaidAndPingsAtOnce) {
    struct sleep_case {
        const char* what;
        bool open, playing;
        int64_t gap_ms;
        const char* log;
        int pings;
    };
    const sleep_case cases[] = {
        {"ten minutes while playing", true, true, 600000,
         "0.0 said: Resumed after 10 minutes asleep; checking the connection.\n"
         "0.0 ping timer restarted\n",
         1},
        {"one second", true, true, 1000, "", 0},
        {"exactly the threshold", true, true, 5000, "", 0},
        {"ten minutes at the name prompt", true, false, 600000,
         "0.0 said: Resumed after 10 minutes asleep; checking the connection.\n", 0},
        {"ten minutes with no connection", false, false, 600000, "", 0},
    };
    for (const sleep_case& c : cases) {
        SCOPED_TRACE(c.what);
        game_outgoing.clear();
        session.is_open = c.open;
        session.is_playing = c.playing;
        if (c.open) {
            watch.connected();
            watch.received();
        }
        clock.pass(10000);
        watch.wake();
        session.log.clear();
        session.pings = 0;
        clock.sleep(c.gap_ms);
        session.start = clock.boottime_ms();
        const connection_watch::wake_result woke = watch.wake();
        EXPECT_EQ(session.log, c.log);
        EXPECT_EQ(pings_queued(), c.pings);
        EXPECT_EQ(woke.pinged, c.pings > 0);
        EXPECT_EQ(woke.slept_ms, c.gap_ms > connection_watch::slept_after_ms ? c.gap_ms : 0);
        watch.closed(close_reason::requested, false);
    }
}

TEST_F(ConnectionWatch, AfterResumeTheSilenceCountsFromTheWakeUp) {
    log_in();
    run_for(40000); // a ping at 15 s and 30 s, both answered by nothing
    clock.sleep(3600 * 1000);
    session.start = clock.boottime_ms();
    session.log.clear();
    run_for(46000);
    EXPECT_EQ(session.log, "0.1 said: Resumed after 60 minutes asleep; checking the connection.\n"
                           "0.1 ping timer restarted\n"
                           "45.1 said: The server has not answered for 45 seconds.\n");
}

TEST_F(ConnectionWatch, ResumeSaysWholeMinutes) {
    EXPECT_EQ(connection_watch::resumed_text(600000),
              "Resumed after 10 minutes asleep; checking the connection.");
    EXPECT_EQ(connection_watch::resumed_text(629999),
              "Resumed after 10 minutes asleep; checking the connection.");
    EXPECT_EQ(connection_watch::resumed_text(630000),
              "Resumed after 11 minutes asleep; checking the connection.");
    EXPECT_EQ(connection_watch::resumed_text(5001),
              "Resumed after 1 minutes asleep; checking the connection.");
}

// After a lost connection with "Reconnect When Lost" on, the client tries again by itself: only
// after a session of at least 60 s, after 5, 10, 20, 40 ... s up to 5 minutes apart, at most 10
// times, each try one line. A typed line stops the tries; a logoff, a "//disconnect" and a refused
// key are no lost connection.
TEST_F(ConnectionWatch, ReconnectScheduleAfterALostConnection) {
    struct reconnect_case {
        const char* what;
        bool wanted;
        int64_t session_ms;
        close_reason why;
        bool logged_off;
        int64_t player_types_at_ms; // after the loss; -1: never
        const char* log;
    };
    const reconnect_case cases[] = {
        {"ten tries, backing off", true, 60000, close_reason::lost, false, -1, ten_tries_log},
        {"a session of 59 s", true, 59000, close_reason::lost, false, -1, ""},
        {"the setting off", false, 600000, close_reason::lost, false, -1, ""},
        {"a logoff", true, 600000, close_reason::lost, true, -1, ""},
        {"//disconnect", true, 600000, close_reason::requested, false, -1, ""},
        {"a refused key", true, 600000, close_reason::key_refused, false, -1, ""},
        {"a typed line", true, 600000, close_reason::lost, false, 12000,
         "0.0 said: Reconnecting in 5 seconds; type any line to stop.\n"
         "5.0 said: Reconnecting, try 1 of 10; the next in 10 seconds if this one fails.\n"
         "5.0 connect\n"
         "12.0 said: Reconnecting stopped.\n"},
    };
    for (const reconnect_case& c : cases) {
        SCOPED_TRACE(c.what);
        session.wanted = c.wanted;
        log_in();
        play_for(c.session_ms);
        session.log.clear();
        session.start = clock.boottime_ms();
        session.is_open = session.is_playing = false;
        watch.closed(c.why, c.logged_off);
        // Every try fails at once; an hour is long enough for all of them.
        run_for(3600 * 1000, [&](int64_t t) {
            if (session.is_open) {
                session.is_open = false;
                watch.closed(close_reason::connect_failed, false);
            }
            if (t == c.player_types_at_ms)
                watch.player_took_over();
        });
        EXPECT_EQ(session.log, c.log);
    }
}

// A try that connects ends the tries; its session must last a minute again before a loss brings
// new ones. A try the server refuses with another key ends them too.
TEST_F(ConnectionWatch, TriesEndWithAConnectionOrARefusedKey) {
    session.wanted = true;
    log_in();
    play_for(60000);
    session.is_open = session.is_playing = false;
    watch.closed(close_reason::lost, false);
    run_for(5000);
    ASSERT_TRUE(watch.trying());
    EXPECT_TRUE(watch.more_tries_to_come());
    watch.connected();
    EXPECT_FALSE(watch.trying());
    run_for(30000);
    session.log.clear();
    session.is_open = false;
    watch.closed(close_reason::lost, false);
    run_for(600000);
    EXPECT_EQ(session.log, "") << "a session of 30 s brought tries";

    log_in();
    play_for(120000);
    session.is_open = session.is_playing = false;
    watch.closed(close_reason::lost, false);
    run_for(5000);
    ASSERT_TRUE(watch.trying());
    session.log.clear();
    session.is_open = false;
    watch.closed(close_reason::key_refused, false);
    run_for(600000);
    EXPECT_EQ(session.log, "");
    EXPECT_FALSE(watch.more_tries_to_come());
}

} // namespace

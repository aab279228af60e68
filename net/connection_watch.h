// connection_watch: what the client finds out about its connection by itself. A server gone
// silent while a character plays, a machine that slept, and the tries to connect again after a
// lost connection when the player asked for them. The session feeds it the connection's events
// and calls wake() on every wake-up of the main loop; it answers through its host.
#pragma once

#include "net/game_connection.h"
#include "util/session_clock.h"

#include <cstdint>
#include <string>

class connection_watch {
  public:
    // A server that answers nothing for this long while a character plays, though a ping went
    // out since it last said anything, is said to be silent: three ping periods, so one late
    // answer on a slow link is no alarm. Twice that, and the connection is taken for lost.
    static constexpr int64_t silent_after_ms = 45 * 1000;
    static constexpr int64_t lost_after_ms = 90 * 1000;
    // The boot-time clock gaining more than this on the monotonic one between two wake-ups means
    // the machine slept. Wake-ups come at least every 15 s (the ping timer), and the two clocks
    // only part while the machine is suspended, so no busy machine comes near it.
    static constexpr int64_t slept_after_ms = 5 * 1000;

    // Tries to connect again only after a session that lasted this long: a server that takes a
    // connection and drops it at once (a full server, a firewall banning the address) is not
    // knocked on again and again.
    static constexpr int64_t reconnect_min_session_ms = 60 * 1000;
    // The first try comes this long after the loss; each next one waits twice as long as the
    // one before, up to reconnect_max_delay_s, and there are at most reconnect_max_tries (about
    // 25 minutes in all), so a server down for good sees ten connects, not thousands.
    static constexpr int reconnect_first_delay_s = 5;
    static constexpr int reconnect_max_delay_s = 5 * 60;
    static constexpr int reconnect_max_tries = 10;

    static constexpr const char* silent_text = "The server has not answered for 45 seconds.";
    static constexpr const char* answering_text = "The server answers again.";
    static constexpr const char* lost_text =
        "The connection was lost: the server stopped answering.";
    static constexpr const char* reconnect_stopped_text = "Reconnecting stopped.";

    // What the watch needs of the session around it.
    class host {
      public:
        virtual ~host() = default;
        // A character plays (login phase 2).
        virtual bool playing() const = 0;
        // The connection is open or being opened.
        virtual bool connection_open() const = 0;
        // The character's "Reconnect When Lost".
        virtual bool reconnect_wanted() const = 0;
        // A change of the connection, for the main window and every other way it is said.
        virtual void say(const std::string& line) = 0;
        // "kxping" was queued: the ping's stopwatch starts.
        virtual void ping_sent() = 0;
        // A ping went out out of turn: the ping timer counts its period from now.
        virtual void restart_ping_timer() = 0;
        // Ends the connection as a lost one, with this message.
        virtual void close_lost(const char* message) = 0;
        // Opens the connection again, to the port the lost one used.
        virtual void connect_again() = 0;
    };

    // What one wake-up did.
    struct wake_result {
        int64_t slept_ms = 0; // how long the machine slept before it, when it did
        bool pinged = false;  // a ping went out (the ping timer's own is then not needed)
    };

    connection_watch(host& owner, const session_clock& clock);
    connection_watch(const connection_watch&) = delete;
    connection_watch& operator=(const connection_watch&) = delete;

    // The connection is up and the greeting queued: a session starts, and a try succeeded.
    void connected();
    // Bytes arrived from the server.
    void received();
    // Queues "kxping" while a character plays; false (nothing sent) otherwise.
    bool send_ping();
    // The connection ended. logged_off: the server had said goodbye to the character first.
    void closed(close_reason why, bool logged_off);
    // The player typed a line, connected or disconnected: tries still to come are not made.
    void player_took_over();
    // Every wake-up of the main loop, whichever timer woke it: the clocks compared, a silent
    // server judged, a try that is due started.
    wake_result wake();

    // How long until a wake-up has something to judge or start: the server's silence reaching
    // silent_after_ms or lost_after_ms, or the next try falling due; 0 when that is now, -1 when
    // nothing waits. A loop that sleeps between its wake-ups wakes by then.
    int64_t due_in_ms() const;

    // A connect of the watch's own is under way.
    bool trying() const { return try_running; }
    // Tries are to come after the one under way (or none is under way and one is to come).
    bool more_tries_to_come() const { return scheduled && tries_made < reconnect_max_tries; }

    // The wait before try number n (1 for the first), in seconds.
    static int reconnect_delay_s(int n);
    // The line a try is said with.
    static std::string try_text(int n);
    // The line said after a lost connection when tries are to come.
    static std::string tries_coming_text();
    // The line said on waking after sleeping this long.
    static std::string resumed_text(int64_t slept_ms);

  private:
    void judge_silence(int64_t now_ms);
    void start_due_try(int64_t boot_ms);
    void stop_tries();

    host& owner;
    const session_clock& clock;
    // Boot time less monotonic time at the last wake-up: it grows by the time spent suspended.
    int64_t suspended_offset_ms;

    // The server's silence (monotonic time, which stands still while the machine sleeps).
    int64_t last_byte_ms = 0;
    int unanswered_pings = 0; // pings sent since the last byte
    bool silence_said = false;

    // The session and the tries (boot time, so a try that fell due during a sleep comes at once).
    int64_t session_start_ms = -1; // -1: no session
    bool scheduled = false;
    bool try_running = false;
    int tries_made = 0;
    int64_t next_try_ms = 0;
};

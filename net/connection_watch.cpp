// connection_watch: the silent server, the sleeping machine and the tries to connect again.
#include "net/connection_watch.h"

#include "net/outgoing_buffer.h"
#include "util/debug_log.h"

#include <algorithm>

// suspended_offset_ms holds the gap between the boot clock and the monotonic clock; wake() reads
// any growth of that gap as time the machine slept.
connection_watch::connection_watch(host& owner, const session_clock& clock)
    : owner(owner), clock(clock), suspended_offset_ms(clock.boottime_ms() - clock.monotonic_ms()),
      last_byte_ms(clock.monotonic_ms()) {}

// Try 1 (or any n below 2) waits the first delay, and each later try doubles it. The loop stops
// doubling once the maximum is reached, and the min cuts off a last doubling that overshot it.
int connection_watch::reconnect_delay_s(int n) {
    int delay = reconnect_first_delay_s;
    for (int i = 1; i < n && delay < reconnect_max_delay_s; i++)
        delay *= 2;
    return std::min(delay, reconnect_max_delay_s);
}

// The delay quoted for the next try is reconnect_delay_s(n + 1), the same one start_due_try
// schedules after try n.
std::string connection_watch::try_text(int n) {
    std::string line =
        "Reconnecting, try " + std::to_string(n) + " of " + std::to_string(reconnect_max_tries);
    if (n >= reconnect_max_tries)
        return line + ", the last.";
    return line + "; the next in " + std::to_string(reconnect_delay_s(n + 1)) +
           " seconds if this one fails.";
}

std::string connection_watch::tries_coming_text() {
    return "Reconnecting in " + std::to_string(reconnect_delay_s(1)) +
           " seconds; type any line to stop.";
}

// Adding half a minute rounds to the nearest minute: 89,000 ms gives 1, 95,000 gives 2, and 20,000
// gives 0, which max raises to 1.
std::string connection_watch::resumed_text(int64_t slept_ms) {
    // Whole minutes, the nearest; a sleep just past the threshold is still said as one.
    const int64_t minutes = std::max<int64_t>((slept_ms + 30 * 1000) / (60 * 1000), 1);
    return "Resumed after " + std::to_string(minutes) + " minutes asleep; checking the connection.";
}

void connection_watch::connected() {
    last_byte_ms = clock.monotonic_ms();
    unanswered_pings = 0;
    silence_said = false;
    // The session's start is kept on the boot clock, so time asleep counts toward its length when
    // closed() measures it.
    session_start_ms = clock.boottime_ms();
    // The try succeeded; logging in again is the player's.
    scheduled = false;
    try_running = false;
    tries_made = 0;
}

void connection_watch::received() {
    last_byte_ms = clock.monotonic_ms();
    unanswered_pings = 0;
    // "Answering" is said once, only after silent_text was said, and the flag is cleared so that a
    // later silence can be announced again.
    if (silence_said) {
        silence_said = false;
        owner.say(answering_text);
    }
}

bool connection_watch::send_ping() {
    if (!owner.playing())
        return false;
    send_to_server("kxping");
    // judge_silence does nothing while this count is zero, so silence is judged only while a ping
    // is outstanding.
    unanswered_pings++;
    owner.ping_sent();
    return true;
}

void connection_watch::closed(close_reason why, bool logged_off) {
    silence_said = false;
    unanswered_pings = 0;
    const int64_t now = clock.boottime_ms();
    // A value of -1 means connected() did not run since the last close.
    const int64_t lasted = session_start_ms < 0 ? -1 : now - session_start_ms;
    session_start_ms = -1;

    // A close while a try is running is that try failing. The schedule stays, so start_due_try
    // starts the next try when it is due, unless the key was refused or every try is spent.
    if (try_running) {
        try_running = false;
        // A server that shows another key will show it again: its message says what to do.
        if (why == close_reason::key_refused || tries_made >= reconnect_max_tries) {
            scheduled = false;
            tries_made = 0;
        }
        return;
    }
    // Only a lost connection is retried: not a logoff, a deliberate close, or one the owner does
    // not want reconnected.
    if (why != close_reason::lost || logged_off || !owner.reconnect_wanted())
        return;
    if (lasted < reconnect_min_session_ms) {
        vorn_log_if(log_warnings,
                    "connection_watch - the session lasted %lld ms; no reconnect after it.\n",
                    (long long)lasted);
        return;
    }
    scheduled = true;
    tries_made = 0;
    // Due times are on the boot clock, so time asleep counts toward the wait.
    next_try_ms = now + (int64_t)reconnect_delay_s(1) * 1000;
    owner.say(tries_coming_text());
}

void connection_watch::stop_tries() {
    scheduled = false;
    try_running = false;
    tries_made = 0;
}

void connection_watch::player_took_over() {
    if (!scheduled && !try_running)
        return;
    stop_tries();
    owner.say(reconnect_stopped_text);
}

void connection_watch::judge_silence(int64_t now_ms) {
    if (!owner.playing() || unanswered_pings == 0)
        return;
    // Both thresholds count from the last byte received: past silent_after_ms the player is told
    // once, past lost_after_ms the connection is closed.
    const int64_t quiet = now_ms - last_byte_ms;
    if (quiet >= lost_after_ms) {
        vorn_log_if(log_errors,
                    "connection_watch - nothing from the server for %lld ms, %d pings "
                    "unanswered; closing.\n",
                    (long long)quiet, unanswered_pings);
        owner.close_lost(lost_text);
        return;
    }
    if (quiet >= silent_after_ms && !silence_said) {
        silence_said = true;
        owner.say(silent_text);
    }
}

void connection_watch::start_due_try(int64_t boot_ms) {
    if (!scheduled || try_running || boot_ms < next_try_ms || tries_made >= reconnect_max_tries)
        return;
    tries_made++;
    // The next due time is set from this try's start, so if the try fails the following one is
    // already timed.
    next_try_ms = boot_ms + (int64_t)reconnect_delay_s(tries_made + 1) * 1000;
    owner.say(try_text(tries_made));
    // Set first: the connect may fail before it returns.
    try_running = true;
    owner.connect_again();
}

int64_t connection_watch::due_in_ms() const {
    // -1 means nothing is pending. Otherwise the result is the shortest wait, with overdue waits
    // clamped to 0.
    int64_t due = -1;
    const auto sooner = [&due](int64_t wait) {
        wait = std::max<int64_t>(wait, 0);
        due = due < 0 ? wait : std::min(due, wait);
    };
    // As judge_silence and start_due_try see it.
    if (owner.playing() && unanswered_pings > 0)
        sooner(last_byte_ms + (silence_said ? lost_after_ms : silent_after_ms) -
               clock.monotonic_ms());
    if (scheduled && !try_running && tries_made < reconnect_max_tries)
        sooner(next_try_ms - clock.boottime_ms());
    return due;
}

connection_watch::wake_result connection_watch::wake() {
    wake_result result;
    const int64_t mono = clock.monotonic_ms(), boot = clock.boottime_ms();
    const int64_t offset = boot - mono;
    // A growth of the clock gap since the last call is time asleep. Storing the new gap means one
    // sleep is counted only once.
    const int64_t slept = offset - suspended_offset_ms;
    suspended_offset_ms = offset;
    if (slept > slept_after_ms) {
        result.slept_ms = slept;
        vorn_log_if(log_errors, "connection_watch - the machine slept for %lld ms.\n",
                    (long long)slept);
        if (owner.connection_open() || scheduled)
            owner.say(resumed_text(slept));
        if (owner.playing()) {
            // The silence is counted from here: what went unanswered before the sleep says
            // nothing about the connection now, and the ping sent now asks.
            last_byte_ms = mono;
            unanswered_pings = 0;
            if (send_ping()) {
                owner.restart_ping_timer();
                result.pinged = true;
            }
        }
    }
    // These run on every wake, slept or not, so a caller's timer can drive the silence checks and
    // the reconnect tries through this one call.
    judge_silence(mono);
    start_due_try(boot);
    return result;
}

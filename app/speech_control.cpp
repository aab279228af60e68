// speech_control: the switch's states, the tick and the command's texts.
#include "app/speech_control.h"

#include "util/args.h"
#include "util/client_text.h"
#include "util/debug_log.h"

// The output keeps the backend maker and state_changed. The host is held by reference, so it must
// outlive this object.
speech_control::speech_control(speech_host& host, backend_maker make_backend,
                               std::function<void()> state_changed)
    : host(host), output(std::move(make_backend), std::move(state_changed)) {}

void speech_control::log_most_waiting() {
    const size_t most = output.most_waiting();
    // Logs only when the high-water mark grows. For example, with 5 logged, a most of 7 is logged
    // and remembered, and a later 6 logs nothing.
    if (most <= most_waiting_logged)
        return;
    most_waiting_logged = most;
    vorn_log_if(log_warnings, "speech_control - at most %zu lines waited to be spoken.\n", most);
}

void speech_control::say_unavailable() {
    const std::string line = unavailable_prefix + output.failure();
    vorn_log_if(log_errors, "speech_control - %s\n", line.c_str());
    host.show_speech_message(line);
}

// Turning off clears pending_on first. If the setting was on, storing false goes through the
// setter. Otherwise follow_setting(false) is called directly, so the voice stops either way.
void speech_control::request(bool want) {
    if (!want) {
        pending_on = false;
        if (host.speech_setting_on())
            host.store_speech_setting(false);
        else
            follow_setting(false);
        host.show_speech_message(off_text);
        return;
    }
    // When the setting is already on and the voice is ready, the switch is only confirmed.
    if (host.speech_setting_on() && output.current_state() == speech_output::state::ready) {
        host.show_speech_message(on_text);
        return;
    }
    // The setting waits for the service: until it answers, nothing else changes.
    pending_on = true;
    // Otherwise tick finishes the switch once the output reaches ready or unavailable.
    output.start();
}

// The reader is activated only when it is inactive, because set_active clears the collected line,
// both queues and the review ring.
void speech_control::follow_setting(bool want) {
    if (want) {
        if (!text.active())
            text.set_active(true);
        output.start();
        return;
    }
    // Clearing pending_on here keeps a later tick from storing the setting as on.
    pending_on = false;
    text.set_active(false);
    output.stop();
}

void speech_control::command(const char* argument) {
    // With no argument, the state is reported, and a pending switch is reported ahead of the
    // setting.
    if (!argument || !*argument) {
        host.show_speech_message(pending_on                 ? starting_text
                                 : host.speech_setting_on() ? on_text
                                                            : off_text);
        return;
    }
    std::string reply;
    // Channel subcommands are tried before on and off.
    if (host.channel_command(argument, &reply)) {
        host.show_speech_message(reply);
        return;
    }
    // "on" and "off" count only with nothing after them; anything else gets the usage line.
    if (arg_equal(argument, "on") && !next_arg(argument))
        request(true);
    else if (arg_equal(argument, "off") && !next_arg(argument))
        request(false);
    else
        host.show_speech_message(usage_text);
}

void speech_control::tick() {
    const speech_output::state state = output.current_state();
    // While a switch is pending, only its outcome is handled; any other state simply waits for
    // later ticks.
    if (pending_on) {
        if (state == speech_output::state::ready) {
            pending_on = false;
            host.store_speech_setting(true);
            host.show_speech_message(on_text);
            output.speak_now(on_text);
        } else if (state == speech_output::state::unavailable) {
            pending_on = false;
            say_unavailable();
        }
        return;
    }
    if (!host.speech_setting_on())
        return;
    // When the voice is lost under an on setting, the reason is shown and then the setting is
    // stored off.
    if (state == speech_output::state::unavailable) {
        // Lost, or never there for a setting a login brought: it goes off, and says why.
        say_unavailable();
        host.store_speech_setting(false);
        return;
    }
    // The reader ticks even before the voice is ready, so a prompt still gets finished and its
    // line waits in the queue.
    text.tick();
    if (state != speech_output::state::ready)
        return;
    if (!text.completed().empty()) {
        output.speak(text.completed());
        log_most_waiting();
    }
    if (!text.urgent().empty()) {
        // An interrupting channel's lines cut into what is being said, as one message, and the
        // lines that waited follow them.
        std::string now, line;
        // Urgent lines are joined with newlines, so "a" and "b" become "a\nb".
        while (text.urgent().next(&line)) {
            if (!now.empty())
                now += "\n";
            now += line;
        }
        output.speak_now(now);
    }
}

// Mirrors tick's conditions, so a false result means a tick would do nothing now.
bool speech_control::tick_has_work() const {
    if (pending_on || output.state_has_work())
        return true;
    if (!host.speech_setting_on())
        return false;
    const speech_output::state state = output.current_state();
    return state == speech_output::state::unavailable || text.partial_line_waits() ||
           (state == speech_output::state::ready &&
            (!text.completed().empty() || !text.urgent().empty()));
}

void speech_control::silence() {
    output.silence();
    text.completed().clear();
    text.urgent().clear();
}

bool speech_control::review(int n) {
    if (!host.speech_setting_on())
        return false;
    const std::string line = text.recent_line(n);
    // An n outside the kept lines gives an empty line, and nothing_to_review is spoken instead.
    output.speak_now(line.empty() ? nothing_to_review : line);
    return true;
}

bool speech_control::say_now(const std::string& words) {
    if (!host.speech_setting_on())
        return false;
    output.speak_now(words);
    return true;
}

bool speech_control::say_client_line(const std::string& line) {
    if (!host.speech_setting_on())
        return false;
    // It goes out with the next tick's lines, in order behind them.
    text.completed().push(latin1_to_utf8(line));
    return true;
}

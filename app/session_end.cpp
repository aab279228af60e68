// session_end: the handlers of the signals that end a session, and the flag they set.
#include "app/session_end.h"

#include "util/debug_log.h"

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

constexpr int session_end_signals[] = {SIGTERM, SIGHUP};

// Written by the handler, read by the tick; nothing else is safe to do inside the handler.
volatile sig_atomic_t received = 0;

void note_session_end(int signal_number) {
    if (!received)
        received = signal_number;
}

} // namespace

bool catch_session_end_signals() {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = note_session_end;
    sigemptyset(&action.sa_mask);
    // Restarted calls: the toolkit's poll and the socket code never see an EINTR from us.
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (const int signal_number : session_end_signals) {
        // A signal the program was started with ignored (nohup) stays ignored.
        struct sigaction before;
        if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        if (sigaction(signal_number, &action, nullptr) != 0) {
            vorn_log_if(log_errors, "Error in catch_session_end_signals(), cannot catch %s: %s\n",
                        strsignal(signal_number), strerror(errno));
            ok = false;
        }
    }
    return ok;
}

int session_end_signal() {
    return received;
}

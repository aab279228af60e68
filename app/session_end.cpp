// session_end: the handlers of the signals that end a session, the flag they set and the pipe
// that wakes the main loop.
#include "app/session_end.h"

#include "util/debug_log.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int session_end_signals[] = {SIGTERM, SIGHUP};

// Written by the handler, read by the tick; nothing else is safe to do inside the handler.
volatile sig_atomic_t received = 0;

// The wake-up pipe's ends, set once; read by signal handlers and other threads. Lock-free, so a
// handler may read them.
std::atomic<int> wake_read{-1};
std::atomic<int> wake_write{-1};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the pipe's ends");

void note_session_end(int signal_number) {
    if (!received)
        received = signal_number;
    wake_main_loop();
}

} // namespace

bool catch_session_end_signals() {
    // The pipe first: a signal that comes the moment its handler is in place wakes the loop.
    open_main_loop_wake();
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

bool open_main_loop_wake() {
    if (wake_read.load() >= 0)
        return true;
    int ends[2];
    // Non-blocking both ways: a waker never waits for a full pipe, and a drain stops when empty.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        vorn_log_if(log_errors, "Error in open_main_loop_wake(), no pipe: %s\n", strerror(errno));
        return false;
    }
    wake_write.store(ends[1]);
    wake_read.store(ends[0]);
    return true;
}

int main_loop_wake_descriptor() {
    return wake_read.load();
}

void wake_main_loop() {
    const int descriptor = wake_write.load();
    if (descriptor < 0)
        return;
    // Inside a signal handler errno belongs to the code it interrupted.
    const int saved = errno;
    const char byte = 1;
    // A full pipe (EAGAIN) is readable already: the loop wakes all the same.
    const ssize_t written = write(descriptor, &byte, 1);
    (void)written;
    errno = saved;
}

void drain_main_loop_wake() {
    const int descriptor = wake_read.load();
    if (descriptor < 0)
        return;
    char bytes[64];
    while (read(descriptor, bytes, sizeof bytes) > 0) {
    }
}

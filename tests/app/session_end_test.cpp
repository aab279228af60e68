// The signals that end a session: each is noted instead of ending the process and wakes the main
// loop through its pipe, the first one counts, and one ignored from the start (nohup) stays
// ignored. Every case runs in a child process of its own, since handlers and the flag are
// process-wide.
#include "app/session_end.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct signal_case {
    const char* what;
    std::vector<int> ignored_at_start;
    std::vector<int> raised;
    int noted; // what session_end_signal() says afterwards
};

// Runs the case in a child; "" when the child survived every signal and noted the right one.
std::string run_in_child(const signal_case& c) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (int s : c.ignored_at_start)
            signal(s, SIG_IGN);
        if (!catch_session_end_signals())
            _exit(2);
        for (int s : c.raised)
            raise(s);
        if (session_end_signal() != c.noted)
            _exit(10 + session_end_signal());
        // A noted signal left the loop's pipe readable; nothing else did.
        pollfd wake{main_loop_wake_descriptor(), POLLIN, 0};
        const bool woke = wake.fd >= 0 && poll(&wake, 1, 0) == 1;
        _exit(woke == (c.noted != 0) ? 0 : 3);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return "no child";
    if (WIFSIGNALED(status))
        return std::string("killed by ") + strsignal(WTERMSIG(status));
    if (WEXITSTATUS(status) >= 10)
        return "noted signal " + std::to_string(WEXITSTATUS(status) - 10);
    if (WEXITSTATUS(status) == 3)
        return c.noted ? "the main loop was not woken" : "the main loop was woken";
    return WEXITSTATUS(status) == 0 ? "" : "handlers not installed";
}

TEST(SessionEnd, SignalsAreNotedForTheTickWakeTheLoopAndDoNotEndTheProcess) {
    const signal_case cases[] = {
        {"nothing yet", {}, {}, 0},
        {"SIGTERM", {}, {SIGTERM}, SIGTERM},
        {"SIGHUP", {}, {SIGHUP}, SIGHUP},
        // logind sends SIGHUP right behind SIGTERM; the second must not end the process.
        {"SIGTERM then SIGHUP", {}, {SIGTERM, SIGHUP}, SIGTERM},
        {"SIGHUP then SIGTERM twice", {}, {SIGHUP, SIGTERM, SIGTERM}, SIGHUP},
        {"SIGHUP under nohup", {SIGHUP}, {SIGHUP}, 0},
        {"SIGTERM under nohup", {SIGHUP}, {SIGHUP, SIGTERM}, SIGTERM},
    };
    for (const signal_case& c : cases)
        EXPECT_EQ(run_in_child(c), "") << c.what;
}

} // namespace

// launch_browser: starts the web browser for a link without a shell and reaps it later.
#include "util/browser.h"

#include "util/debug_log.h"
#include "util/fixed_string.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// All of this runs on the GUI thread only (links are opened and children polled from its timer),
// so the table of children below needs no lock.

namespace {

// Pause between looks while waiting for children to finish.
constexpr int wait_poll_interval_ms = 10;

enum child_state { slot_free, slot_running, slot_failed };

struct browser_child {
    child_state state;
    pid_t pid;
    long long started_ms;
    // How long after its start the child was last seen still running. A child's exit is only
    // noticed when it is polled, so it counts as a quick failure unless it was seen alive after
    // the failure window had passed.
    long long seen_running_ms;
    char url[max_browser_url + 1];
};

browser_child children[max_browser_children];

long long monotonic_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void log_error(const char* what, const char* detail) {
    fixed_string message("Error in launch_browser(), ");
    message.append(what);
    message.append(detail);
    vorn_client_debug_log_flagged(message.c_str(), 4, log_module_support);
}

// Collects every finished child without blocking. Quick failures stay in the table until
// poll_browser_launches reports them; everything else frees its slot at once.
void reap_children() {
    const long long now = monotonic_ms();
    for (browser_child& child : children) {
        if (child.state != slot_running)
            continue;
        int status = 0;
        pid_t r;
        do {
            r = waitpid(child.pid, &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == 0) {
            child.seen_running_ms = now - child.started_ms;
            continue;
        }
        if (r < 0) {
            // Someone else reaped it (SIGCHLD ignored, for instance): its outcome is unknown.
            child.state = slot_free;
            continue;
        }
        const bool failed = (WIFEXITED(status) && WEXITSTATUS(status) != 0) || WIFSIGNALED(status);
        child.state =
            (failed && child.seen_running_ms < browser_failure_window_ms) ? slot_failed : slot_free;
    }
}

int running_children() {
    int n = 0;
    for (const browser_child& child : children)
        n += child.state == slot_running;
    return n;
}

browser_child* free_slot() {
    for (browser_child& child : children)
        if (child.state == slot_free)
            return &child;
    return nullptr;
}

} // namespace

int launch_browser(const char* url) {
    if (!url) {
        log_error("NULL url.", "");
        return 0;
    }
    // The url is the browser's one argument; one that starts with a dash would be read as an
    // option instead of an address.
    if (url[0] == '-') {
        log_error("url begins with '-', refused: ", url);
        return 0;
    }
    reap_children();
    browser_child* slot = free_slot();
    if (!slot) {
        log_error("too many browsers still starting, refused: ", url);
        return 0;
    }

    // posix_spawnp wants writable argument strings; argv[0] is the program's own name.
    char program[32];
    snprintf(program, sizeof(program), "%s", browser_program);
    char address[max_browser_url + 1];
    const size_t n = strnlen(url, max_browser_url);
    memcpy(address, url, n);
    address[n] = 0;
    char* argv[] = {program, address, nullptr};

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    // The browser starts with no blocked signals, default handling of the ones the client
    // ignores, and none of the client's descriptors beyond the standard three (the game socket
    // and lock files are not the browser's business).
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, browser_program, &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        fixed_string why("unable to start ");
        why.append(browser_program);
        why.append(": ");
        why.append(strerror(rc));
        log_error(why.c_str(), "");
        return 0;
    }
    slot->state = slot_running;
    slot->pid = pid;
    slot->started_ms = monotonic_ms();
    slot->seen_running_ms = 0;
    memcpy(slot->url, address, n + 1);
    return 1;
}

int poll_browser_launches(fixed_string* failed_url) {
    reap_children();
    browser_child* first = nullptr;
    for (browser_child& child : children)
        if (child.state == slot_failed && (!first || child.started_ms < first->started_ms))
            first = &child;
    if (!first)
        return 0;
    if (failed_url)
        failed_url->assign(first->url);
    first->state = slot_free;
    return 1;
}

bool browser_launches_pending() {
    for (const browser_child& child : children)
        if (child.state == slot_failed ||
            (child.state == slot_running && child.seen_running_ms < browser_failure_window_ms))
            return true;
    return false;
}

void wait_browser_launches(int timeout_ms) {
    const long long deadline = monotonic_ms() + (timeout_ms > 0 ? timeout_ms : 0);
    for (;;) {
        reap_children();
        if (running_children() == 0 || monotonic_ms() >= deadline)
            return;
        struct timespec pause = {0, wait_poll_interval_ms * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

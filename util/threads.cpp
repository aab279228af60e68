// vorn_thread_create and sleep_ms: detached worker threads and plain sleeping.
#include "util/threads.h"

#include "util/debug_log.h"

#include <ctime>
#include <new>
#include <pthread.h>

namespace {

// Handed to the new thread, which owns it from then on: the caller never waits for the thread.
struct thread_start {
    void (*function)(void*);
    void* argument;
};

void* thread_main(void* raw) {
    thread_start* start = static_cast<thread_start*>(raw);
    start->function(start->argument);
    delete start;
    return nullptr;
}

void report_failure() {
    vorn_client_debug_log_flagged("Error in vorn_thread_create(), thread create failed?", 1,
                                  log_module_threads);
}

} // namespace

int vorn_thread_create(const char* name, void (*function)(void*), void* argument) {
    (void)name; // identifies the caller in a debugger only
    if (!function) {
        report_failure();
        return 0;
    }
    thread_start* start = new (std::nothrow) thread_start{function, argument};
    if (!start) {
        report_failure();
        return 0;
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        delete start;
        report_failure();
        return 0;
    }
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, thread_main, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        report_failure();
        return 0;
    }
    return 1;
}

void sleep_ms(int ms) {
    if (ms < 0)
        ms = 0;
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = (long)(ms % 1000) * 1000000L;
    nanosleep(&ts, nullptr);
}

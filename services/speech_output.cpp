// speech_output: the worker's loop. One message at a time is with the service, so the queue here
// decides what waits, Ctrl stops everything at once, and another program's speech never waits
// behind more than the line being spoken.
#include "services/speech_output.h"

#include "util/debug_log.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using clock_type = std::chrono::steady_clock;

struct speech_output::shared {
    std::function<std::unique_ptr<speech_backend>()> make_backend;
    std::function<void()> state_changed;

    mutable std::mutex mutex;
    std::condition_variable wake;    // the worker's
    std::condition_variable stopped; // the owner's, at shutdown
    bool quit = false;
    bool finished_running = false;

    bool want_open = false;
    state current = state::off;
    std::string failure;
    std::unique_ptr<speech_backend> backend; // touched by the worker alone

    speech_queue queue;
    std::string urgent;
    bool have_urgent = false;
    bool cancel_requested = false;
    // Messages up to this id were cancelled by us; a later one cancelled was cut short for
    // another program's speech (a screen reader's key echo) and counts as skipped.
    long cancelled_by_us = -1;
    // The message being spoken is the notice of skipped lines: cut short, it counts no line
    // (else every key echoed would bring one more notice).
    bool speaking_notice = false;
    size_t most_waiting = 0;

    bool idle = false;
    bool speaking = false;
    long current_id = -1;
    long finished_id = -1;
    clock_type::time_point deadline;
};

speech_output::speech_output(std::function<std::unique_ptr<speech_backend>()> make_backend,
                             std::function<void()> state_changed)
    : s(std::make_shared<shared>()) {
    s->make_backend = std::move(make_backend);
    s->state_changed = std::move(state_changed);
    std::thread(run, s).detach();
}

speech_output::~speech_output() {
    std::unique_lock<std::mutex> lock(s->mutex);
    s->quit = true;
    s->wake.notify_all();
    if (!s->stopped.wait_for(lock, std::chrono::milliseconds(shutdown_wait_ms),
                             [this] { return s->finished_running; }))
        vorn_log_if(log_warnings, "speech_output - the speech worker did not stop in time.\n");
}

void speech_output::start() {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->want_open = true;
    if (s->current != state::ready)
        s->current = state::opening;
    s->wake.notify_all();
}

void speech_output::stop() {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->want_open = false;
    s->queue.clear();
    s->have_urgent = false;
    s->wake.notify_all();
}

speech_output::state speech_output::current_state() const {
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->current;
}

std::string speech_output::failure() const {
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->failure;
}

void speech_output::speak(speech_queue& batch) {
    if (batch.empty())
        return;
    std::lock_guard<std::mutex> lock(s->mutex);
    if (s->current != state::ready) {
        batch.clear();
        return;
    }
    s->queue.absorb(batch);
    s->most_waiting = std::max(s->most_waiting, s->queue.waiting());
    // A worker that is speaking looks again when the message ends; waking it for every batch
    // would cost a flood a thread switch per tick for nothing.
    if (s->idle)
        s->wake.notify_all();
}

void speech_output::speak_now(const std::string& text) {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (s->current != state::ready)
        return;
    s->urgent = text;
    s->have_urgent = true;
    s->cancel_requested = true;
    s->wake.notify_all();
}

void speech_output::silence() {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->queue.clear();
    s->have_urgent = false;
    s->cancel_requested = true;
    s->wake.notify_all();
}

size_t speech_output::waiting() const {
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->queue.waiting();
}

size_t speech_output::most_waiting() const {
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->most_waiting;
}

namespace {

// A reason is said in one line of the main window: long library messages are cut, at a
// character boundary.
constexpr size_t max_failure_bytes = 300;

std::string one_line(const std::string& text) {
    std::string out = text;
    if (out.size() > max_failure_bytes) {
        size_t end = max_failure_bytes;
        while (end > 0 && ((unsigned char)out[end] & 0xC0) == 0x80)
            end--;
        out.resize(end);
    }
    for (char& c : out)
        if ((unsigned char)c < 32)
            c = ' ';
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out.empty() ? std::string("no reason given") : out;
}

} // namespace

// The worker never holds the mutex while it calls the backend: the service's notifications come
// on a thread of their own and take the mutex, and a reply may wait for them.
void speech_output::run(std::shared_ptr<shared> s) {
    std::unique_lock<std::mutex> lock(s->mutex);
    // Every change of the state is told before the worker waits again, from the first (off, as
    // constructed) on.
    state told = state::off;
    while (!s->quit) {
        if (s->current != told) {
            told = s->current;
            if (s->state_changed) {
                lock.unlock();
                s->state_changed();
                lock.lock();
            }
            continue;
        }
        if (s->want_open && !s->backend) {
            s->current = state::opening;
            lock.unlock();
            std::unique_ptr<speech_backend> b = s->make_backend ? s->make_backend() : nullptr;
            std::string why = "no speech service is configured";
            bool ok = false;
            if (b) {
                std::weak_ptr<shared> weak = s;
                b->finished = [weak](long id, bool cancelled) {
                    if (std::shared_ptr<shared> t = weak.lock()) {
                        std::lock_guard<std::mutex> guard(t->mutex);
                        if (cancelled && !t->cancel_requested && !t->speaking_notice &&
                            id > t->cancelled_by_us && id > t->finished_id)
                            t->queue.count_skipped(1);
                        t->finished_id = std::max(t->finished_id, id);
                        t->wake.notify_all();
                    }
                };
                ok = b->open(&why);
            }
            lock.lock();
            if (ok && s->want_open) {
                s->backend = std::move(b);
                s->current = state::ready;
                s->failure.clear();
            } else if (!ok) {
                s->failure = one_line(why);
                s->current = state::unavailable;
                s->want_open = false;
                vorn_log_if(log_warnings, "speech_output - no speech service: %s\n",
                            s->failure.c_str());
            }
            if (!ok || !s->want_open) {
                // A stop while connecting: the connection goes at once.
                lock.unlock();
                b.reset();
                lock.lock();
                if (ok)
                    s->current = state::off;
            }
            continue;
        }
        if (!s->want_open && s->backend) {
            std::unique_ptr<speech_backend> b = std::move(s->backend);
            s->speaking = false;
            s->cancel_requested = false;
            s->cancelled_by_us = s->current_id;
            if (s->current != state::unavailable)
                s->current = state::off;
            lock.unlock();
            b->cancel();
            b.reset();
            lock.lock();
            continue;
        }
        if (s->cancel_requested) {
            s->cancel_requested = false;
            if (s->speaking && s->backend) {
                s->speaking = false;
                s->cancelled_by_us = s->current_id;
                speech_backend* b = s->backend.get();
                lock.unlock();
                b->cancel();
                lock.lock();
            }
            continue;
        }
        if (s->speaking) {
            if (s->finished_id >= s->current_id) {
                s->speaking = false;
                continue;
            }
            if (s->wake.wait_until(lock, s->deadline) == std::cv_status::timeout && s->speaking &&
                s->finished_id < s->current_id && !s->cancel_requested) {
                vorn_log_if(log_warnings, "speech_output - message %ld never finished; going on.\n",
                            s->current_id);
                s->speaking = false;
            }
            continue;
        }
        std::string text;
        bool notice = false;
        const bool have_text = s->backend && (s->have_urgent ? (text = std::move(s->urgent), true)
                                                             : s->queue.next(&text, &notice));
        s->speaking_notice = notice;
        s->have_urgent = false;
        if (!have_text) {
            s->idle = true;
            s->wake.wait(lock);
            s->idle = false;
            continue;
        }
        s->speaking = true;
        s->deadline = clock_type::now() + std::chrono::milliseconds(message_wait_ms) +
                      std::chrono::milliseconds((int64_t)per_byte_wait_ms * (int64_t)text.size());
        speech_backend* b = s->backend.get();
        lock.unlock();
        const long id = b->say(text);
        lock.lock();
        if (id >= 0) {
            s->current_id = id;
            continue;
        }
        // The service has gone: say so once and let the owner decide.
        s->speaking = false;
        s->failure = "the speech service stopped answering";
        s->current = state::unavailable;
        s->want_open = false;
        s->queue.clear();
        vorn_log_if(log_warnings, "speech_output - the speech service refused a message.\n");
    }
    std::unique_ptr<speech_backend> last = std::move(s->backend);
    s->cancelled_by_us = s->current_id;
    lock.unlock();
    if (last) {
        last->cancel();
        last.reset();
    }
    lock.lock();
    s->finished_running = true;
    s->stopped.notify_all();
}

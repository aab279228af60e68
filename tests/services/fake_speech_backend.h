// A stand-in for the speech service: it records what it is asked and finishes a message only when
// the test says so.
#pragma once

#include "services/speech_output.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace test_support {

// Every wait on the stand-in is bounded by this.
constexpr int fake_service_wait_ms = 10000;

// A speech service that records what it is asked and finishes a message only when the test says
// so; its state outlives the output that owns it, so a worker left behind cannot reach freed
// memory.
struct fake_service {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> said;
    int cancels = 0;
    bool open_ok = true;
    std::string failure = "no service here:\ntry later"; // what a failed open says

    bool hold_open = false; // open waits until released
    bool in_open = false;
    bool refuse_say = false;
    long next_id = 1;
    long outstanding = -1; // the message being spoken
    std::function<void(long, bool)> finished;

    bool wait(const std::function<bool()>& condition) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(fake_service_wait_ms), condition);
    }
    std::vector<std::string> said_so_far() {
        std::lock_guard<std::mutex> lock(mutex);
        return said;
    }
    // Ends the message being spoken, as the service does when its voice gets to the end.
    void finish_current() { end_current(false); }
    // Cuts the message being spoken short, as the service does for another program's speech of
    // a higher priority.
    void interrupt_current() { end_current(true); }
    void end_current(bool cancelled) {
        std::function<void(long, bool)> done;
        long id = -1;
        {
            std::lock_guard<std::mutex> lock(mutex);
            id = outstanding;
            outstanding = -1;
            done = finished;
        }
        if (id >= 0 && done)
            done(id, cancelled);
    }
};

class fake_backend : public speech_backend {
  public:
    explicit fake_backend(std::shared_ptr<fake_service> service) : f(std::move(service)) {}
    bool open(std::string* error) override {
        std::unique_lock<std::mutex> lock(f->mutex);
        f->in_open = true;
        f->changed.notify_all();
        f->changed.wait(lock, [this] { return !f->hold_open; });
        f->finished = finished;
        if (!f->open_ok)
            *error = f->failure;
        return f->open_ok;
    }
    long say(const std::string& text) override {
        std::lock_guard<std::mutex> lock(f->mutex);
        if (f->refuse_say)
            return -1;
        f->said.push_back(text);
        f->outstanding = f->next_id++;
        f->changed.notify_all();
        return f->outstanding;
    }
    void cancel() override {
        long id = -1;
        {
            std::lock_guard<std::mutex> lock(f->mutex);
            f->cancels++;
            id = f->outstanding;
            f->outstanding = -1;
            f->changed.notify_all();
        }
        if (id >= 0 && finished)
            finished(id, true);
    }

  private:
    std::shared_ptr<fake_service> f;
};

// What speech_output calls to make a backend over the stand-in.
inline std::function<std::unique_ptr<speech_backend>()>
fake_backend_maker(std::shared_ptr<fake_service> service) {
    return [service] { return std::make_unique<fake_backend>(service); };
}

} // namespace test_support

// sound_cache: the budget of decoded sounds with its use order, and the decoding worker that
// the GUI thread hands names to and collects samples from once a tick.
#include "audio/sound_cache.h"

#include "util/debug_log.h"
#include "util/threads.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

uint32_t entry_hash(const void* thing) {
    return string_hash(((const sound_entry*)thing)->key);
}
uint32_t key_hash(const void* key) {
    return string_hash((const char*)key);
}
int entry_matches(const void* thing, const void* key) {
    return strcmp(((const sound_entry*)thing)->key, (const char*)key) == 0;
}

int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A key is copied whole or not at all.
bool copy_key(char (&out)[sound_key_capacity], const char* key) {
    const size_t n = strnlen(key, sizeof out);
    if (n == sizeof out)
        return false;
    memcpy(out, key, n + 1);
    return true;
}

} // namespace

sound_cache::sound_cache(sound_decoder d, void* u, int64_t bytes_cap, int entries_cap)
    : decoder(d), user(u), max_bytes(bytes_cap), max_entries(entries_cap),
      index(entry_hash, key_hash, entry_matches) {}

sound_cache::~sound_cache() {
    {
        std::unique_lock<std::mutex> hold(lock);
        stopping = true;
        wake.notify_all();
        // The worker holds no reference to the cache once it has said it is gone.
        settled.wait(hold, [this] { return !worker_running; });
    }
    for (const auto* list : {&queued, &done})
        for (const std::unique_ptr<job>& j : *list)
            free(j->result.data);
    while (oldest)
        forget(oldest);
}

int64_t sound_cache::now_ms() const {
    return clock_ms ? clock_ms() : steady_ms();
}

void sound_cache::use(sound_entry* e) {
    if (newest == e)
        return;
    // Unlink (when linked), then put in front.
    if (e->newer)
        e->newer->older = e->older;
    if (e->older)
        e->older->newer = e->newer;
    if (oldest == e)
        oldest = e->newer;
    e->older = newest;
    e->newer = nullptr;
    if (newest)
        newest->newer = e;
    newest = e;
    if (!oldest)
        oldest = e;
}

void sound_cache::forget(sound_entry* e) {
    if (e->newer)
        e->newer->older = e->older;
    else
        newest = e->older;
    if (e->older)
        e->older->newer = e->newer;
    else
        oldest = e->newer;
    index.remove(e);
    held_bytes -= e->size;
    entries--;
    free(e->data);
    delete e;
}

sound_entry* sound_cache::find(const char* key) {
    sound_entry* e = key ? (sound_entry*)index.find(key) : nullptr;
    if (e)
        use(e);
    return e;
}

int sound_cache::pending() const {
    std::lock_guard<std::mutex> hold(lock);
    return (int)queued.size() + (in_hand ? 1 : 0) + (int)done.size();
}

sound_cache::job* sound_cache::pending_job(const char* key) const {
    for (const auto* list : {&queued, &done})
        for (const std::unique_ptr<job>& j : *list)
            if (strcmp(j->key, key) == 0)
                return j.get();
    return in_hand && strcmp(in_hand->key, key) == 0 ? in_hand.get() : nullptr;
}

sound_cache::request_result sound_cache::request(const char* key, bool play) {
    if (!key)
        return request_result::full;
    std::unique_lock<std::mutex> hold(lock);
    if (job* j = pending_job(key)) {
        if (play && j->plays < sound_waiting_plays_max) {
            if (j->plays == 0)
                j->requested_ms = now_ms();
            j->plays++;
        }
        return request_result::joined;
    }
    const int waiting = (int)queued.size() + (in_hand ? 1 : 0) + (int)done.size();
    if (waiting >= sound_decode_queue_max)
        return request_result::full;
    std::unique_ptr<job> fresh(new job);
    if (!copy_key(fresh->key, key))
        return request_result::full;
    fresh->plays = play ? 1 : 0;
    fresh->requested_ms = now_ms();
    if (!worker_started) {
        // Tried once: a thread that could not be made is not asked for again on every sound.
        worker_started = true;
        hold.unlock();
        start_worker();
        hold.lock();
    }
    if (worker_running) {
        queued.push_back(std::move(fresh));
        wake.notify_one();
        return request_result::started;
    }
    // Without a worker the sound is decoded here, as a last resort: it still plays, late.
    hold.unlock();
    decoder(user, fresh->key, &fresh->result);
    hold.lock();
    done.push_back(std::move(fresh));
    return request_result::started;
}

bool sound_cache::start_worker() {
    {
        std::lock_guard<std::mutex> hold(lock);
        worker_running = true;
    }
    if (vorn_thread_create("sound decoder", worker_main, this))
        return true;
    std::lock_guard<std::mutex> hold(lock);
    worker_running = false;
    vorn_log_if(log_errors, "Error in sound_cache::request(), no decoding thread: sounds are "
                            "decoded on the GUI thread.\n");
    return false;
}

void sound_cache::worker_main(void* self) {
    ((sound_cache*)self)->work();
}

void sound_cache::work() {
    std::unique_lock<std::mutex> hold(lock);
    while (!stopping) {
        if (queued.empty()) {
            wake.wait(hold);
            continue;
        }
        in_hand = std::move(queued.front());
        queued.pop_front();
        job* j = in_hand.get();
        hold.unlock();
        // The key is not changed once queued and the result is the worker's alone until the job
        // is done; the GUI thread touches only plays, under the lock.
        decoder(user, j->key, &j->result);
        hold.lock();
        done.push_back(std::move(in_hand));
        settled.notify_all();
    }
    worker_running = false;
    settled.notify_all();
}

bool sound_cache::wait_idle(int timeout_ms) {
    std::unique_lock<std::mutex> hold(lock);
    return settled.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                            [this] { return queued.empty() && !in_hand; });
}

bool sound_cache::make_room(int64_t size) {
    sound_entry* candidate = oldest;
    while (candidate && (held_bytes + size > max_bytes || entries >= max_entries)) {
        sound_entry* next = candidate->newer;
        int live = 0;
        {
            std::lock_guard<std::mutex> hold(candidate->guard.lock);
            live = candidate->guard.live;
        }
        if (live == 0)
            forget(candidate);
        candidate = next;
    }
    return held_bytes + size <= max_bytes && entries < max_entries;
}

sound_entry* sound_cache::keep(job& j, bool* no_room) {
    *no_room = false;
    sound_decoded& r = j.result;
    const bool usable = r.state == sound_from_pack || r.state == sound_from_custom;
    if (!usable && r.state != sound_unusable)
        return nullptr; // no file: nothing is kept, the next request looks again
    if (!usable) {
        free(r.data);
        r.data = nullptr;
        r.size = 0;
    }
    // A key decoded again (its entry was dropped meanwhile, or two requests crossed) keeps the
    // entry that is there: a voice may be reading its samples.
    if (sound_entry* there = (sound_entry*)index.find(j.key)) {
        free(r.data);
        r.data = nullptr;
        use(there);
        return there;
    }
    if (r.size < 0 || r.size > max_bytes || !make_room(r.size)) {
        free(r.data);
        r.data = nullptr;
        *no_room = true;
        return nullptr;
    }
    sound_entry* e = new sound_entry;
    memcpy(e->key, j.key, sizeof e->key);
    e->data = r.data;
    e->size = r.size;
    e->channels = r.channels;
    e->state = r.state;
    r.data = nullptr;
    index.add(e);
    held_bytes += e->size;
    entries++;
    use(e);
    return e;
}

int sound_cache::collect(void (*ready)(void* user, const sound_ready& report), void* ready_user) {
    std::deque<std::unique_ptr<job>> finished;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (done.empty())
            return 0;
        finished.swap(done);
    }
    const int64_t now = now_ms();
    for (const std::unique_ptr<job>& j : finished) {
        sound_ready report = {j->key, nullptr, false, 0, 0};
        report.entry = keep(*j, &report.no_room);
        {
            std::lock_guard<std::mutex> hold(lock);
            report.plays = j->plays;
        }
        report.waited_ms = now - j->requested_ms;
        if (ready)
            ready(ready_user, report);
        free(j->result.data);
    }
    return (int)finished.size();
}

// sound_cache: decoded sounds kept within a byte budget, the least recently used dropped first,
// and the worker thread that decodes them away from the GUI thread.
#pragma once

#include "audio/audio_voices.h"
#include "util/hash_table.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

// A sound's key is "soundpack/" + name + ".ogg" in a buffer of this size.
constexpr int sound_key_capacity = 1000;

// Decoded samples held at once. The longest sound (ten seconds of 16-bit stereo at 44100 Hz,
// 1 764 000 bytes) fits 38 times; the usual one-second mono effect (88 200 bytes) some 760 times:
// far more than one scene of the game plays, so a sound is decoded again only after it has not
// been heard for a long while.
constexpr int64_t sound_cache_max_bytes = 64ll << 20;
// Names remembered, decoded or refused (a refused one holds no samples but keeps its file from
// being decoded again): each costs its 1000-byte key, so the cap is about 4 MB of bookkeeping.
constexpr int sound_cache_max_entries = 4096;
// Decodes handed to the worker and not yet collected. A burst of more new names than this
// within one tick is a flood, not a scene: the names past it are skipped.
constexpr int sound_decode_queue_max = 64;
// Plays of one sound that wait for its decode; a fourth request is dropped as it would be once
// three playouts run.
constexpr int sound_waiting_plays_max = 3;

enum sound_state {
    sound_not_loaded = 0, // from the decoder: no file (looked for again on the next request)
    sound_from_pack = 3,
    sound_from_custom = 5,
    sound_unusable = 99,
};

struct sound_entry {
    uint8_t* data = nullptr; // signed 16-bit little-endian PCM at 44100 Hz, interleaved
    int64_t size = 0;        // bytes of data
    int channels = 0;
    char key[sound_key_capacity] = {0};
    int state = sound_not_loaded;
    sound_guard guard; // live playouts of data: an entry is never dropped while one runs

    // The use order, most recent first (GUI thread only).
    sound_entry* newer = nullptr;
    sound_entry* older = nullptr;
};

// What the decoder made of one key.
struct sound_decoded {
    uint8_t* data = nullptr; // malloc'ed; the cache owns it once the decoder returns
    int64_t size = 0;
    int channels = 0;
    int state = sound_not_loaded;
};

// Runs on the worker thread: it may touch only what it owns and what never changes while the
// cache lives.
using sound_decoder = void (*)(void* user, const char* key, sound_decoded* out);

// A decode that finished, as collect reports it.
struct sound_ready {
    const char* key;    // valid during the report only
    sound_entry* entry; // now cached (its state tells usable or not); null when there is none
    bool no_room;       // decoded, but playing sounds hold the whole budget: not kept
    int plays;          // requests that asked to hear it while it was decoded
    int64_t waited_ms;  // from the first of them to this report
};

class sound_cache {
  public:
    sound_cache(sound_decoder decoder, void* user, int64_t max_bytes = sound_cache_max_bytes,
                int max_entries = sound_cache_max_entries);
    // Waits for the decode in hand, then frees every sound: no voice may still play one.
    ~sound_cache();
    sound_cache(const sound_cache&) = delete;
    sound_cache& operator=(const sound_cache&) = delete;

    // Everything below runs on the GUI thread, where voices are made and reaped.

    // The cached entry of key, now the most recently used; null when it is not cached.
    sound_entry* find(const char* key);
    enum class request_result { started, joined, full };
    // Hands key to the worker, or joins the decode of it already under way. With play, the
    // sound is reported to be heard once the decode arrives (at most sound_waiting_plays_max).
    request_result request(const char* key, bool play);
    // Takes the decodes that finished, keeps each (dropping the least recently used sounds that
    // no voice plays until it fits) and reports it to ready. Returns how many were taken.
    int collect(void (*ready)(void* user, const sound_ready& report), void* user);

    int64_t bytes() const { return held_bytes; }
    int count() const { return entries; }
    // The use order, for inspection: the most recent entry, then each one's older.
    const sound_entry* most_recent() const { return newest; }
    // Decodes handed over and not yet collected.
    int pending() const;
    // Whether collect has anything to take, now or once the worker is through: a decode handed
    // over and not collected yet. Made true again only by request (GUI thread); while it holds,
    // the tick must run, so that a sound plays at the first tick after its decode (a decode takes
    // a millisecond or two).
    bool decode_has_work() const { return pending() > 0; }
    // For tests and benchmarks: waits until the worker has nothing queued or in hand. False
    // when that took longer than timeout_ms.
    bool wait_idle(int timeout_ms);

    // Test hook: the clock of waited_ms, in milliseconds.
    int64_t (*clock_ms)() = nullptr;

  private:
    struct job {
        char key[sound_key_capacity];
        int plays = 0;
        int64_t requested_ms = 0;
        sound_decoded result;
    };

    static void worker_main(void* self);
    void work();
    bool start_worker();
    job* pending_job(const char* key) const;
    sound_entry* keep(job& done, bool* no_room);
    bool make_room(int64_t size);
    void forget(sound_entry* entry);
    void use(sound_entry* entry);
    int64_t now_ms() const;

    const sound_decoder decoder;
    void* const user;
    const int64_t max_bytes;
    const int max_entries;

    // GUI thread only: the cached sounds, their index by key and their use order.
    VoidPointerHashTable index;
    sound_entry* newest = nullptr;
    sound_entry* oldest = nullptr;
    int64_t held_bytes = 0;
    int entries = 0;

    // Shared with the worker, under lock.
    mutable std::mutex lock;
    std::condition_variable wake;    // the worker: a job or the stop
    std::condition_variable settled; // wait_idle and the destructor: a job done, the worker gone
    std::deque<std::unique_ptr<job>> queued;
    std::unique_ptr<job> in_hand;
    std::deque<std::unique_ptr<job>> done;
    bool worker_started = false;
    bool worker_running = false;
    bool stopping = false;
};

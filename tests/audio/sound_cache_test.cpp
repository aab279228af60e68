// The cache of decoded sounds over a stand-in decoder: its byte budget and the order in which it
// drops sounds (never one a voice plays), the worker that decodes away from the calling thread,
// the bound on waiting decodes, and the worker and the GUI side together under ThreadSanitizer.
#include "audio/sound_cache.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Decodes "NAME:SIZE" to SIZE bytes of NAME's first letter; "missing:..." finds no file and
// "bad:..." an unusable one. While closed, the gate holds every decode.
struct stand_in_decoder {
    std::mutex lock;
    std::condition_variable opened;
    bool gate_open = true;
    std::atomic<int> arrived{0}; // decodes begun, the gate passed or not
    std::atomic<int> decodes{0};
    std::atomic<int> on_caller_thread{0};
    std::thread::id caller = std::this_thread::get_id();

    void close_gate() {
        std::lock_guard<std::mutex> hold(lock);
        gate_open = false;
    }
    void open_gate() {
        std::lock_guard<std::mutex> hold(lock);
        gate_open = true;
        opened.notify_all();
    }

    static void decode(void* self, const char* key, sound_decoded* out) {
        stand_in_decoder* d = (stand_in_decoder*)self;
        d->arrived++;
        {
            std::unique_lock<std::mutex> hold(d->lock);
            d->opened.wait(hold, [d] { return d->gate_open; });
        }
        d->decodes++;
        if (std::this_thread::get_id() == d->caller)
            d->on_caller_thread++;
        const char* colon = strchr(key, ':');
        const int64_t size = colon ? atoll(colon + 1) : 0;
        if (strncmp(key, "missing:", 8) == 0)
            return;
        if (strncmp(key, "bad:", 4) == 0) {
            out->state = sound_unusable;
            return;
        }
        out->data = (uint8_t*)malloc((size_t)size + 1);
        memset(out->data, key[0], (size_t)size);
        out->size = size;
        out->channels = 1;
        out->state = sound_from_pack;
    }
};

// The keys in use order, most recent first.
std::string order_of(const sound_cache& cache) {
    std::string out;
    for (const sound_entry* e = cache.most_recent(); e; e = e->older)
        out += std::string(out.empty() ? "" : " ") + e->key;
    return out;
}

struct collected {
    std::vector<sound_ready> reports;
    std::vector<std::string> keys;
    static void take(void* self, const sound_ready& r) {
        collected* c = (collected*)self;
        c->reports.push_back(r);
        c->keys.push_back(r.key);
    }
};

// Decodes key and takes it into the cache; the report of that decode.
sound_ready load(sound_cache& cache, const char* key) {
    cache.request(key, false);
    EXPECT_TRUE(cache.wait_idle(10000));
    collected c;
    EXPECT_EQ(cache.collect(collected::take, &c), 1) << key;
    return c.reports.empty() ? sound_ready{} : c.reports[0];
}

TEST(SoundCache, BudgetAndTheOrderInWhichSoundsAreDropped) {
    stand_in_decoder decoder;
    sound_cache cache(stand_in_decoder::decode, &decoder, 1000, 5);
    std::map<std::string, sound_entry*> kept;
    // As a voice starts or ends: the use order does not change.
    const auto pin = [&](const char* key, int by) {
        sound_entry* e = kept[key];
        ASSERT_NE(e, nullptr) << key;
        std::lock_guard<std::mutex> hold(e->guard.lock);
        e->guard.live += by;
    };
    const struct {
        const char* action; // "load", "find", "pin" or "unpin"
        const char* key;
        const char* order; // afterwards, most recent first
        int64_t bytes;
        bool no_room;
    } steps[] = {
        {"load", "a:400", "a:400", 400, false},
        {"load", "b:300", "b:300 a:400", 700, false},
        {"load", "c:200", "c:200 b:300 a:400", 900, false},
        {"find", "a:400", "a:400 c:200 b:300", 900, false},
        // Over budget: the least recently used goes.
        {"load", "d:300", "d:300 a:400 c:200", 900, false},
        // A voice plays the oldest: it is passed over and the next oldest goes instead.
        {"pin", "c:200", "d:300 a:400 c:200", 900, false},
        {"load", "e:500", "e:500 d:300 c:200", 1000, false},
        // Larger than the whole budget: never kept, nothing dropped for it.
        {"load", "f:1001", "e:500 d:300 c:200", 1000, true},
        // Everything playing: a sound that does not fit is not kept.
        {"pin", "d:300", "e:500 d:300 c:200", 1000, false},
        {"pin", "e:500", "e:500 d:300 c:200", 1000, false},
        {"load", "g:100", "e:500 d:300 c:200", 1000, true},
        {"unpin", "c:200", "e:500 d:300 c:200", 1000, false},
        {"load", "g:100", "g:100 e:500 d:300", 900, false},
        // A refused file is remembered without samples; a missing one is not remembered.
        {"load", "bad:0", "bad:0 g:100 e:500 d:300", 900, false},
        {"load", "missing:0", "bad:0 g:100 e:500 d:300", 900, false},
        {"load", "h:50", "h:50 bad:0 g:100 e:500 d:300", 950, false},
        // Five names at most: the oldest that no voice plays goes (d and e still play).
        {"load", "i:10", "i:10 h:50 bad:0 e:500 d:300", 860, false},
        {"unpin", "d:300", "i:10 h:50 bad:0 e:500 d:300", 860, false},
        {"load", "j:10", "j:10 i:10 h:50 bad:0 e:500", 570, false},
    };
    for (const auto& s : steps) {
        const std::string action = s.action;
        if (action == "load") {
            const sound_ready r = load(cache, s.key);
            EXPECT_EQ(r.no_room, s.no_room) << s.key;
            if (r.entry)
                kept[s.key] = r.entry;
        } else if (action == "find") {
            EXPECT_NE(cache.find(s.key), nullptr) << s.key;
        } else {
            pin(s.key, action == "pin" ? 1 : -1);
        }
        EXPECT_EQ(order_of(cache), s.order) << action << " " << s.key;
        EXPECT_EQ(cache.bytes(), s.bytes) << action << " " << s.key;
        EXPECT_LE(cache.bytes(), 1000);
        EXPECT_LE(cache.count(), 5);
    }
    // What a kept entry holds is what was decoded for it.
    const sound_entry* h = cache.find("h:50");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->size, 50);
    EXPECT_EQ(h->data[49], 'h');
    EXPECT_EQ(cache.find("bad:0")->state, sound_unusable);
    pin("e:500", -1); // the last voice ends
}

TEST(SoundCache, DecodesAwayFromTheCallerAndReportsThePlaysThatWaited) {
    stand_in_decoder decoder;
    int64_t now = 1000;
    static int64_t* clock;
    clock = &now;
    sound_cache cache(stand_in_decoder::decode, &decoder);
    cache.clock_ms = [] { return *clock; };

    decoder.close_gate();
    EXPECT_EQ(cache.request("a:64", true), sound_cache::request_result::started);
    now = 1100;
    for (int i = 0; i < 4; i++) // a fourth waiting play is dropped, as a fourth playout would be
        EXPECT_EQ(cache.request("a:64", true), sound_cache::request_result::joined);
    EXPECT_EQ(cache.request("b:64", false), sound_cache::request_result::started);
    EXPECT_EQ(cache.find("a:64"), nullptr);
    collected none;
    EXPECT_EQ(cache.collect(collected::take, &none), 0) << "nothing is done while the gate holds";
    EXPECT_EQ(cache.pending(), 2);

    decoder.open_gate();
    ASSERT_TRUE(cache.wait_idle(10000));
    now = 1700;
    collected c;
    ASSERT_EQ(cache.collect(collected::take, &c), 2);
    EXPECT_EQ(c.keys, (std::vector<std::string>{"a:64", "b:64"}));
    EXPECT_EQ(c.reports[0].plays, sound_waiting_plays_max);
    EXPECT_EQ(c.reports[0].waited_ms, 700);
    EXPECT_EQ(c.reports[1].plays, 0);
    EXPECT_EQ(c.reports[0].entry, cache.find("a:64"));
    EXPECT_EQ(decoder.decodes.load(), 2);
    EXPECT_EQ(decoder.on_caller_thread.load(), 0);
    EXPECT_EQ(cache.pending(), 0);
}

TEST(SoundCache, WaitingDecodesAreBounded) {
    stand_in_decoder decoder;
    sound_cache cache(stand_in_decoder::decode, &decoder);
    decoder.close_gate();
    for (int i = 0; i < sound_decode_queue_max; i++)
        EXPECT_EQ(cache.request(("n" + std::to_string(i) + ":8").c_str(), true),
                  sound_cache::request_result::started)
            << i;
    EXPECT_EQ(cache.request("one:8", true), sound_cache::request_result::full);
    EXPECT_EQ(cache.request("n3:8", true), sound_cache::request_result::joined);
    const std::string too_long(sound_key_capacity, 'k');
    EXPECT_EQ(cache.request(too_long.c_str(), true), sound_cache::request_result::full);
    decoder.open_gate();
    ASSERT_TRUE(cache.wait_idle(10000));
    collected c;
    EXPECT_EQ(cache.collect(collected::take, &c), sound_decode_queue_max);
    EXPECT_EQ(cache.count(), sound_decode_queue_max);
    EXPECT_EQ(cache.request("one:8", true), sound_cache::request_result::started);
    ASSERT_TRUE(cache.wait_idle(10000));
}

TEST(SoundCache, DestroyedWhileADecodeIsInHand) {
    stand_in_decoder decoder;
    std::thread opener;
    {
        sound_cache cache(stand_in_decoder::decode, &decoder);
        decoder.close_gate();
        cache.request("a:4096", true);
        cache.request("b:4096", true);
        while (decoder.arrived.load() == 0) // the worker holds the first at the gate
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        opener = std::thread([&decoder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            decoder.open_gate();
        });
    } // waits for the decode in hand; what it made and what was still queued are freed
    const int decoded = decoder.decodes.load();
    opener.join();
    EXPECT_GE(decoded, 1); // the one in hand was finished before the cache went
    EXPECT_LE(decoded, 2); // the second only if the worker took it before the stop
}

// The GUI side at full speed while the worker decodes: requests, finds, pins as voices come and
// go, and collects, over caches that are destroyed with decodes in hand.
TEST(SoundCache, GuiAndWorkerTogether) {
    stand_in_decoder decoder;
    std::mt19937 random(7);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < end) {
        sound_cache cache(stand_in_decoder::decode, &decoder, 64 * 1024, 32);
        std::vector<sound_entry*> pinned;
        for (int i = 0; i < 2000; i++) {
            const int n = (int)(random() % 200);
            const std::string key = (n % 17 == 0   ? "bad:"
                                     : n % 13 == 0 ? "missing:"
                                                   : "s:") +
                                    std::to_string(1 + n * 37 % 9000);
            if (sound_entry* e = cache.find(key.c_str())) {
                if (e->state == sound_from_pack && pinned.size() < 8) {
                    std::lock_guard<std::mutex> hold(e->guard.lock);
                    e->guard.live++;
                    pinned.push_back(e);
                }
            } else {
                cache.request(key.c_str(), random() % 2 == 0);
            }
            if (!pinned.empty() && random() % 3 == 0) {
                sound_entry* e = pinned.back();
                pinned.pop_back();
                std::lock_guard<std::mutex> hold(e->guard.lock);
                e->guard.live--;
            }
            cache.collect(nullptr, nullptr);
            ASSERT_LE(cache.bytes(), 64 * 1024);
            ASSERT_LE(cache.count(), 32);
        }
        for (sound_entry* e : pinned) {
            std::lock_guard<std::mutex> hold(e->guard.lock);
            e->guard.live--;
        }
        rounds++;
    }
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(decoder.on_caller_thread.load(), 0);
}

} // namespace

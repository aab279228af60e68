// Tests of vorn_bulk_allocate, the object pools and vorn_thread_create.
#include "util/object_pool.h"
#include "util/threads.h"

#include "tests/support/log_capture.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

void* link_of(void* object) {
    void* next;
    memcpy(&next, object, sizeof(next));
    return next;
}

} // namespace

TEST(BulkAllocate, ChainsObjectsInAddressOrder) {
    log_capture log(3);
    struct row {
        int object_size, block_bytes, size, count;
    };
    const row rows[] = {
        {10, 120, 12, 10}, // rounded up to whole words
        {16, 100, 16, 6},  // the remainder of the block is not used
        {13, 8, 16, 1},    // a block smaller than one object still yields one
    };
    for (const row& r : rows) {
        char* first = (char*)vorn_bulk_allocate(r.object_size, "struct test_thing", r.block_bytes);
        ASSERT_NE(first, nullptr);
        char* object = first;
        for (int i = 0; i < r.count - 1; i++) {
            ASSERT_EQ(link_of(object), object + r.size) << r.object_size << " #" << i;
            object += r.size;
        }
        EXPECT_EQ(link_of(object), nullptr);
        free(first);
    }
    EXPECT_EQ(
        log.text(),
        "Allocating     10 objects of size     12 (      120 bytes), type 'struct test_thing'\n"
        "Allocating      6 objects of size     16 (       96 bytes), type 'struct test_thing'\n"
        "Allocating      1 objects of size     16 (       16 bytes), type 'struct test_thing'\n");
}

TEST(ObjectPool, TakeReleaseReuse) {
    static object_pool pool = {nullptr, "struct pooled", 4 * 24, 24};
    void* a = pool_take(pool);
    void* b = pool_take(pool);
    void* c = pool_take(pool);
    void* d = pool_take(pool);
    EXPECT_EQ((char*)b, (char*)a + 24); // carved in address order
    EXPECT_EQ(pool.free_head, nullptr);
    memset(d, 0x5A, 24); // taken objects are fully usable

    pool_release(pool, b);
    pool_release(pool, d);
    EXPECT_EQ(pool_take(pool), d); // last released, first taken
    EXPECT_EQ(pool_take(pool), b);

    // An empty pool refills with a fresh block.
    void* e = pool_take(pool);
    std::set<void*> distinct = {a, b, c, d, e};
    EXPECT_EQ(distinct.size(), 5u);
    for (void* o : {a, b, c, d, e})
        pool_release(pool, o);
}

// Released arena blocks are handed out again, up to the cache's limit; beyond it they are freed.
TEST(ArenaBlocks, ReleasedBlocksAreReusedUpToTheLimit) {
    std::vector<char*> taken;
    for (int i = 0; i < arena_block_cache_limit + 3; i++) {
        taken.push_back(arena_block_take());
        arena_unpoison(taken.back(), arena_block_bytes);
        memset(taken.back(), i, arena_block_bytes); // all of it is usable
    }
    EXPECT_EQ(arena_blocks_cached(), 0);
    for (char* block : taken)
        arena_block_release(block);
    EXPECT_EQ(arena_blocks_cached(), arena_block_cache_limit);
    // Last released, first taken: the block still warm in the cache.
    char* again = arena_block_take();
    EXPECT_EQ(again, taken[arena_block_cache_limit - 1]);
    arena_block_release(again);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define POOL_TEST_ASAN 1
#endif

#ifdef POOL_TEST_ASAN
TEST(ObjectPoolDeathTest, UseAfterReleaseIsReported) {
    static object_pool pool = {nullptr, "struct poisoned", 4 * 32, 32};
    char* object = (char*)pool_take(pool);
    object[20] = 1;
    pool_release(pool, object);
    volatile char* stale = object;
    EXPECT_DEATH(stale[20] = 2, "use-after-poison");
    // A taken object is usable again.
    EXPECT_EQ(pool_take(pool), object);
    object[20] = 3;
    pool_release(pool, object);
}

TEST(ArenaBlocksDeathTest, ReleasedAndUnusedBytesAreReported) {
    char* block = arena_block_take();
    volatile char* bytes = block;
    EXPECT_DEATH(bytes[100] = 1, "use-after-poison"); // not handed out yet
    arena_unpoison(block, 64);
    bytes[10] = 1;
    arena_block_release(block);
    EXPECT_DEATH(bytes[10] = 2, "use-after-poison");
}
#endif

namespace {

std::atomic<int> thread_ran{0};

void record_run(void* argument) {
    thread_ran.store(*static_cast<int*>(argument));
}

} // namespace

TEST(Threads, RunsTheFunctionDetached) {
    static int value = 77;
    ASSERT_EQ(vorn_thread_create("test worker", record_run, &value), 1);
    for (int i = 0; i < 500 && thread_ran.load() == 0; i++)
        sleep_ms(10);
    EXPECT_EQ(thread_ran.load(), 77);

    log_capture log(1);
    EXPECT_EQ(vorn_thread_create("nothing", nullptr, nullptr), 0);
    EXPECT_EQ(log.text(), "Error in vorn_thread_create(), thread create failed?\n");
}

TEST(Threads, SleepMsSleepsAtLeastThatLong) {
    struct timespec before, after;
    clock_gettime(CLOCK_MONOTONIC, &before);
    sleep_ms(1050);
    clock_gettime(CLOCK_MONOTONIC, &after);
    const long long elapsed_ms =
        (after.tv_sec - before.tv_sec) * 1000LL + (after.tv_nsec - before.tv_nsec) / 1000000;
    EXPECT_GE(elapsed_ms, 1050);
}

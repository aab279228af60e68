// object_pool and vorn_bulk_allocate: cheap fixed-size objects carved from large blocks.
#include "util/object_pool.h"

#include "util/debug_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTREL_POOL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_POOL_ASAN 1
#endif

#ifdef KESTREL_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Sizes are rounded to whole 4-byte words. A free object also has to hold the link to the next
// one, so no object is smaller than a pointer.
constexpr int pool_size_granule = 4;
constexpr int min_pooled_object = (int)sizeof(void*);

int rounded_object_size(int object_size) {
    int size = object_size <= 0 ? pool_size_granule : object_size;
    if (size % pool_size_granule)
        size += pool_size_granule - size % pool_size_granule;
    return size < min_pooled_object ? min_pooled_object : size;
}

// The link sits in the first bytes of a free object. Objects of a size that is not a multiple of
// the pointer alignment are packed back to back, so the link is read and written bytewise.
void* read_link(const void* object) {
    void* next;
    memcpy(&next, object, sizeof(next));
    return next;
}

void write_link(void* object, void* next) {
    memcpy(object, &next, sizeof(next));
}

// While an object is free only its link may be touched; the rest is poisoned so that a use after
// release (or before take) is reported by AddressSanitizer.
void poison_free_object(void* object, int size) {
#ifdef KESTREL_POOL_ASAN
    ASAN_POISON_MEMORY_REGION((char*)object + sizeof(void*), (size_t)size - sizeof(void*));
#else
    (void)object;
    (void)size;
#endif
}

void unpoison_object(void* object, int size) {
#ifdef KESTREL_POOL_ASAN
    ASAN_UNPOISON_MEMORY_REGION(object, (size_t)size);
#else
    (void)object;
    (void)size;
#endif
}

// Room for the longest message with a type name of up to ~300 characters; longer names are cut.
constexpr int pool_message_bytes = 512;

} // namespace

void* vorn_bulk_allocate(int object_size, const char* type_name, int block_bytes) {
    const char* name = type_name ? type_name : "(null)";
    const int size = rounded_object_size(object_size);
    int count = block_bytes / size;
    if (count < 1)
        count = 1;
    const int total = size * count;
    char message[pool_message_bytes];
    snprintf(message, sizeof(message), "Allocating %6d objects of size %6d (%9d bytes), type '%s'",
             count, size, total, name);
    vorn_client_debug_log_flagged(message, log_category_verbose, log_module_pool);

    char* block = (char*)malloc((size_t)total);
    if (block) {
        for (int i = 0; i < count; i++) {
            char* object = block + (size_t)i * (size_t)size;
            write_link(object, i + 1 < count ? object + size : nullptr);
        }
        return block;
    }

    snprintf(message, sizeof(message),
             "Error in vorn_bulk_allocate(), malloc failed for %6d objects of size %6d (%9d "
             "bytes), type '%s'.  Trying single object.",
             count, size, total, name);
    vorn_client_debug_log_flagged(message, 1, log_module_pool);
    void* single = malloc((size_t)size);
    if (!single) {
        // Without memory for one object the caller cannot go on; this is one of the two
        // failures that end the process.
        snprintf(message, sizeof(message),
                 "Error in vorn_bulk_allocate(), malloc failed for %6d objects of size %6d (%9d "
                 "bytes), type '%s'.  Failing and exiting.",
                 1, size, size, name);
        vorn_client_debug_log_flagged(message, 1, log_module_pool);
        exit(1);
    }
    write_link(single, nullptr);
    return single;
}

void* pool_take(object_pool& pool) {
    const int size = rounded_object_size(pool.object_size);
    if (!pool.free_head) {
        pool.free_head = vorn_bulk_allocate(pool.object_size, pool.type_name, pool.block_bytes);
        for (void* o = pool.free_head; o; o = read_link(o))
            poison_free_object(o, size);
    }
    void* object = pool.free_head;
    unpoison_object(object, size);
    pool.free_head = read_link(object);
    return object;
}

void pool_release(object_pool& pool, void* object) {
    if (!object)
        return;
    const int size = rounded_object_size(pool.object_size);
    write_link(object, pool.free_head);
    poison_free_object(object, size);
    pool.free_head = object;
}

namespace {

// The arenas are used on the GUI thread, but a block is taken only once per megabyte, so a lock
// costs nothing and keeps the cache sound should a store ever be filled elsewhere.
std::mutex arena_cache_lock;
char* arena_cache[arena_block_cache_limit];
int arena_cached = 0;

} // namespace

void arena_unpoison(const void* bytes, size_t length) {
#ifdef KESTREL_POOL_ASAN
    ASAN_UNPOISON_MEMORY_REGION(bytes, length);
#else
    (void)bytes;
    (void)length;
#endif
}

void arena_poison(const void* bytes, size_t length) {
#ifdef KESTREL_POOL_ASAN
    ASAN_POISON_MEMORY_REGION(bytes, length);
#else
    (void)bytes;
    (void)length;
#endif
}

char* arena_block_take() {
    {
        std::lock_guard<std::mutex> hold(arena_cache_lock);
        if (arena_cached > 0)
            return arena_cache[--arena_cached];
    }
    char* block = (char*)malloc(arena_block_bytes);
    if (!block) {
        vorn_client_debug_log("Error in arena_block_take(), malloc failed for %zu bytes.  Failing "
                              "and exiting.\n",
                              arena_block_bytes);
        exit(1);
    }
    arena_poison(block, arena_block_bytes);
    return block;
}

void arena_block_release(char* block) {
    if (!block)
        return;
    arena_poison(block, arena_block_bytes);
    {
        std::lock_guard<std::mutex> hold(arena_cache_lock);
        if (arena_cached < arena_block_cache_limit) {
            arena_cache[arena_cached++] = block;
            return;
        }
    }
    arena_unpoison(block, arena_block_bytes); // the C library may write into what it gets back
    free(block);
}

int arena_blocks_cached() {
    std::lock_guard<std::mutex> hold(arena_cache_lock);
    return arena_cached;
}

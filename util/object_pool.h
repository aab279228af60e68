// object_pool: free lists of fixed-size objects refilled in large blocks that are never returned,
// and the large blocks that byte arenas are carved from, kept for reuse once released.
#pragma once

#include <cstddef>

// Returns a chain of objects carved from one block of block_bytes: each object's first word points
// to the next, the last one's is null. Ends the process when not even one object can be had.
void* vorn_bulk_allocate(int object_size, const char* type_name, int block_bytes);

struct object_pool {
    void* free_head;
    const char* type_name; // for log messages only
    int block_bytes;       // bytes per refill
    int object_size;       // bytes per object
};

// Pops an object, refilling the pool first when it is empty. The object's memory is not cleared.
void* pool_take(object_pool& pool);
// Pushes an object back. Under AddressSanitizer the released object is poisoned (its link word
// excepted) so that a use after release is reported.
void pool_release(object_pool& pool, void* object);

// Byte storage that grows by whole blocks (scrollback text, held runs) takes its blocks here.
// A released block waits for the next taker instead of going back to the C library, so a store
// that is emptied and filled again, or one that drops its oldest block as it adds a new one,
// allocates nothing and touches no fresh pages once it has reached its size.
constexpr size_t arena_block_bytes = size_t(1) << 20;
// Released blocks kept for reuse, over all arenas; further ones are freed.
constexpr int arena_block_cache_limit = 64;

// A block of arena_block_bytes. Ends the process when there is no memory for it, as the pools do.
// Under AddressSanitizer the whole block starts poisoned: its owner unpoisons what it hands out.
char* arena_block_take();
// Gives a block back (null is ignored); under AddressSanitizer a later use of it is reported.
void arena_block_release(char* block);
// Blocks waiting for reuse (for tests and figures).
int arena_blocks_cached();
// Mark bytes of a block as in use or as unused again; nothing without AddressSanitizer.
void arena_unpoison(const void* bytes, size_t length);
void arena_poison(const void* bytes, size_t length);

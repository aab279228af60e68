// object_pool: free lists of fixed-size objects refilled in large blocks that are never returned.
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

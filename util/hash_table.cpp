// VoidPointerHashTable and string_hash: the chained table behind every lookup by name.
#include "util/hash_table.h"

#include "util/debug_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Null text hashes the same as the empty string, since both leave n at 0 and only the length
// mixing and final avalanche run.
uint32_t string_hash(const char* text) {
    // One-at-a-time hash, salted with a fixed start value and the text's length so that short
    // names that differ only in trailing bytes still spread.
    uint32_t h = 0x5D3B915Du;
    uint32_t n = 0;
    if (text) {
        for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
            h += *p;
            h += h << 10;
            h ^= h >> 6;
            n++;
        }
    }
    // Feeds the four bytes of the length into the hash, low byte first. A length of 5 mixes in 5,
    // then 0, 0, 0.
    for (int shift = 0; shift < 32; shift += 8) {
        h += (n >> shift) & 255u;
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

namespace {

// Doubling stops here: a bucket array of 2^30 heads is 8 GiB, far beyond anything the client
// stores, and one more doubling would overflow the int capacity.
constexpr int max_capacity = 1 << 30;

} // namespace

// The capacity stays a power of two, so hash & mask picks a bucket: 256 gives mask 255. calloc
// starts every chain empty. On failure buckets stays null, and add, find and remove then return at
// once.
VoidPointerHashTable::VoidPointerHashTable(thing_hash_fn thing_hash_, key_hash_fn key_hash_,
                                           match_fn match_)
    : buckets(nullptr), capacity(initial_capacity), mask((uint32_t)initial_capacity - 1), count(0),
      thing_hash(thing_hash_), key_hash(key_hash_), match(match_) {
    buckets = (node**)calloc((size_t)capacity, sizeof(node*));
    if (!buckets)
        vorn_client_debug_log_flagged(
            "Error in VoidPointerHashTable(), initial table alloc failed.", 1, log_module_support);
}

// Frees only the nodes. The things they point to belong to the caller.
VoidPointerHashTable::~VoidPointerHashTable() {
    if (!buckets)
        return;
    for (int i = 0; i < capacity; i++) {
        node* n = buckets[i];
        while (n) {
            node* next = n->next;
            delete n;
            n = next;
        }
    }
    free(buckets);
}

// Rehashes from each node's stored hash without calling thing_hash, and relinks nodes rather than
// allocating new ones. A hash of 0x1A3 moves from bucket 0xA3 to bucket 0x1A3 when the capacity
// goes from 256 to 512. If allocation fails, the old table stays and its chains just grow longer.
void VoidPointerHashTable::expand_hash_table() {
    if (capacity >= max_capacity)
        return;
    const int new_capacity = capacity * 2;
    node** fresh = (node**)calloc((size_t)new_capacity, sizeof(node*));
    if (!fresh) {
        char message[160];
        snprintf(message, sizeof(message),
                 "Error in VoidPointerHashTable::expand_hash_table(), unable to allocate table "
                 "of size %d.  Using old table.",
                 new_capacity);
        vorn_client_debug_log_flagged(message, 2, log_module_support);
        return;
    }
    const uint32_t new_mask = (uint32_t)new_capacity - 1;
    for (int i = 0; i < capacity; i++) {
        node* n = buckets[i];
        while (n) {
            node* next = n->next;
            node*& head = fresh[n->hash & new_mask];
            n->next = head;
            head = n;
            n = next;
        }
    }
    free(buckets);
    buckets = fresh;
    capacity = new_capacity;
    mask = new_mask;
}

void VoidPointerHashTable::add(void* thing) {
    if (!buckets)
        return;
    // With 256 buckets, the 130th add doubles the table first, because count 129 is greater than
    // 128.
    if (count > capacity / 2)
        expand_hash_table();
    const uint32_t h = thing_hash(thing);
    const uint32_t bucket = h & mask;
    int in_bucket = 0;
    // Duplicates are judged by pointer only. Two different things with equal keys are both stored,
    // and find returns whichever comes first in the chain.
    for (node* n = buckets[bucket]; n; n = n->next) {
        if (n->thing == thing) {
            vorn_client_debug_log_flagged(
                "Error in VoidPointerHashTable::add(), attempt to add duplicate thing.", 4,
                log_module_support);
            return;
        }
        in_bucket++;
    }
    if (in_bucket > long_chain_warning) {
        char message[120];
        snprintf(message, sizeof(message),
                 "Error in VoidPointerHashTable::add(), found %d things in bucket %d.", in_bucket,
                 (int)bucket);
        vorn_client_debug_log_flagged(message, 8, log_module_support);
    }
    node* fresh = new (std::nothrow) node;
    if (!fresh) {
        vorn_client_debug_log_flagged("Error in VoidPointerHashTable::add(), node alloc failed.", 1,
                                      log_module_support);
        return;
    }
    fresh->hash = h;
    fresh->thing = thing;
    fresh->next = buckets[bucket];
    buckets[bucket] = fresh;
    count++;
}

// key_hash of a key must equal thing_hash of the thing it matches, or the search looks in the
// wrong bucket.
void* VoidPointerHashTable::find(const void* key) const {
    if (!buckets)
        return nullptr;
    for (node* n = buckets[key_hash(key) & mask]; n; n = n->next)
        if (match(n->thing, key))
            return n->thing;
    return nullptr;
}

int VoidPointerHashTable::remove(void* thing) {
    if (!buckets)
        return 0;
    // Recomputes thing_hash, so a thing whose hash has changed since add is not found and 0 is
    // returned. Walking a pointer to the link unlinks a head node and an inner node alike.
    for (node** link = &buckets[thing_hash(thing) & mask]; *link; link = &(*link)->next) {
        node* n = *link;
        if (n->thing == thing) {
            *link = n->next;
            delete n;
            count--;
            return 1;
        }
    }
    return 0;
}

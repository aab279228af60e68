// VoidPointerHashTable: a chained hash table of caller-owned pointers, and string_hash.
#pragma once

#include <cstdint>

uint32_t string_hash(const char* text);

class VoidPointerHashTable {
  public:
    using thing_hash_fn = uint32_t (*)(const void* thing);
    using key_hash_fn = uint32_t (*)(const void* key);
    using match_fn = int (*)(const void* thing, const void* key);

    static constexpr int initial_capacity = 256;
    // A chain longer than this means the hash functions are poor or under attack; it is logged.
    static constexpr int long_chain_warning = 50;

    VoidPointerHashTable(thing_hash_fn thing_hash, key_hash_fn key_hash, match_fn match);
    ~VoidPointerHashTable();
    VoidPointerHashTable(const VoidPointerHashTable&) = delete;
    VoidPointerHashTable& operator=(const VoidPointerHashTable&) = delete;

    // False when the initial bucket array could not be allocated; the table must not be used.
    bool valid() const { return buckets != nullptr; }

    void add(void* thing);
    void* find(const void* key) const;
    int remove(void* thing);

    int get_count() const { return count; }
    int get_capacity() const { return capacity; }

  private:
    struct node {
        uint32_t hash;
        void* thing;
        node* next;
    };

    void expand_hash_table();

    node** buckets;
    int capacity;
    uint32_t mask;
    int count;
    thing_hash_fn thing_hash;
    key_hash_fn key_hash;
    match_fn match;
};

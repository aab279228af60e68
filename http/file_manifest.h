// File manifests: the entry (hash, size, name), the line parser, and the local manifest with its
// index by name and its atomic save.
#pragma once

#include "util/hash_table.h"

#include <cstdint>
#include <cstdio>

// The local reader reads lines into a 1024-byte buffer: at most this many characters each. An
// entry whose saved line would be longer could not be read back, so it is never taken.
constexpr int manifest_local_line_buffer = 1024;
constexpr int manifest_local_line_max = manifest_local_line_buffer - 1;
// Leading hash characters that must be lower-case hexadecimal.
constexpr int manifest_hash_checked = 10;
// A hash shorter than this is saved, but noted in the log.
constexpr int manifest_hash_expected = 20;

struct manifest_entry {
    char* name = nullptr; // path relative to the destination; may hold "/" and spaces
    char* hash = nullptr; // opaque text from the publisher
    int32_t size = 0;     // bytes
    manifest_entry* next = nullptr;
};

// A new entry with copies of name and hash; null when memory ran out.
manifest_entry* manifest_entry_create(const char* name, const char* hash, int32_t size);
void manifest_entry_free(manifest_entry* entry);
// Frees a whole list.
void manifest_entry_free_list(manifest_entry* first);

// Length of the line save_file writes for entry, without its line feed, in 64 bits.
int64_t manifest_saved_line_length(const manifest_entry* entry);

// Parses one manifest line (without its line feed). 1 with *out set to a new entry; 0 for a line
// to ignore (blank or a comment); -1 for a syntax error, logged with source naming the origin
// ("file manifest", "downloaded data"). A negative size is a syntax error.
int parse_manifest_line(const char* line, const char* source, manifest_entry** out);

// The local manifest: a list (newest additions first, or file order when loaded) and an index
// over the same entries by name. Owns its entries.
class pel_file_manifest {
  public:
    pel_file_manifest();
    ~pel_file_manifest();
    pel_file_manifest(const pel_file_manifest&) = delete;
    pel_file_manifest& operator=(const pel_file_manifest&) = delete;

    manifest_entry* find(const char* name) const;
    // Takes ownership. append keeps file order; push_front puts a new entry at the head.
    void append(manifest_entry* entry);
    void push_front(manifest_entry* entry);
    // Removes and frees every entry for which drop(user, entry) is true, in one pass. Returns
    // how many went.
    int drop_if(bool (*drop)(void* user, const manifest_entry* entry), void* user);
    void clear();

    manifest_entry* first() const { return head; }
    int count() const { return entries; }

    // Writes the header and one line per entry to path, replacing the old file atomically. 1, or
    // 0 (logged) when it could not be written whole; the old file is then untouched.
    int save_file(const char* path) const;
    // Writes the same text to stream (save_file's body). 1 unless a write failed.
    int write_to(FILE* stream) const;

  private:
    manifest_entry* head = nullptr;
    manifest_entry* tail = nullptr;
    int entries = 0;
    VoidPointerHashTable index;
};

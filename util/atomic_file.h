// atomic_file: replaces a file as a whole, so a crash or a full disk never leaves half a file.
#pragma once

#include <cstdio>

// Writes go to a temporary file in the target's directory; commit() flushes and syncs it and
// renames it over the target. Any failure keeps the old file and removes the temporary one.
class atomic_file {
  public:
    atomic_file() = default;
    ~atomic_file(); // abandons an uncommitted file
    atomic_file(const atomic_file&) = delete;
    atomic_file& operator=(const atomic_file&) = delete;

    // Creates the temporary file (mode 0600) next to path. Null when it cannot be created.
    FILE* open(const char* path);
    // 1 when every write, the flush, the sync and the rename succeeded; 0 otherwise (the old
    // file is untouched). extra_failure lets the caller report a failure the stream did not see.
    int commit(bool extra_failure = false);
    void abandon();

  private:
    FILE* stream = nullptr;
    char target[6000] = {0};
    char temp[6000] = {0};
};

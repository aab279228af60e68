// Directory creation, the writability probe and advisory lock files.
#pragma once

struct fixed_string;

// Creates every directory component of path that is followed by a separator ("/" or "\").
int vorn_recursive_mkdir(const char* path, int mode, fixed_string* error_out);
// The file the writability check creates and removes in the directory it checks: nothing else
// in such a directory may take this name (a directory of that name fails every later check).
inline constexpr const char* writability_probe_name = "xx-rw-test.qqq";
// 1 when path exists (created if needed) and a file can be created in it (writability_probe_name).
int vorn_create_and_check_writeable_directory(const char* path, int mode, fixed_string* error_out);

// Exclusive, non-waiting lock on path (created 0600). The descriptor, or -1.
int lock_file_acquire(const char* path);
int lock_file_release(int descriptor);

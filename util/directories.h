// Directory creation, the writability probe and advisory lock files.
#pragma once

struct fixed_string;

// Creates every directory component of path that is followed by a separator ("/" or "\").
int vorn_recursive_mkdir(const char* path, int mode, fixed_string* error_out);
// 1 when path exists (created if needed) and a file can be created in it.
int vorn_create_and_check_writeable_directory(const char* path, int mode, fixed_string* error_out);

// Exclusive, non-waiting lock on path (created 0600). The descriptor, or -1.
int lock_file_acquire(const char* path);
int lock_file_release(int descriptor);

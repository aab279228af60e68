// Relative paths that come from the network: the check that refuses every form of escape, and
// the calls that resolve such a path beneath a directory without ever following a link.
#pragma once

#include <cstddef>
#include <cstdint>

// Why a name was refused; relative_path_ok means none.
enum class path_fault {
    none,
    empty,           // "" (or only what a caller strips away)
    absolute,        // begins with "/"
    empty_component, // "a//b", a trailing "/"
    dot_component,   // a "." or ".." component
    backslash,       // "\" anywhere: another system's separator
    control_byte,    // a byte below 32, or 127
    too_long,        // longer than the caller's buffer allows with its own additions
};

// Checks name against every rule above; max_length is the longest name the caller can store
// whole (its buffer less its prefix, suffix and terminator), so a name is never cut.
path_fault check_relative_path(const char* name, size_t max_length);
inline bool relative_path_ok(const char* name, size_t max_length) {
    return check_relative_path(name, max_length) == path_fault::none;
}
const char* path_fault_text(path_fault fault);

// The longest single component the file system takes (NAME_MAX on Linux).
constexpr size_t path_component_max = 255;

// Opens the directory that holds the last component of relative, walking every component from
// dir_fd with O_NOFOLLOW | O_DIRECTORY, so neither a link nor anything but a real directory is
// ever passed through. With create, missing directories are made (mode). Returns the parent's
// descriptor (the caller closes it) and sets *leaf to the last component inside relative, or -1
// with errno set. relative must pass check_relative_path.
int open_parent_beneath(int dir_fd, const char* relative, bool create, int mode, const char** leaf);

// Opens relative beneath dir_fd for reading: no link anywhere on the way, non-blocking (a FIFO
// or a terminal must not hold the caller), and only a regular file of at most max_size bytes.
// Returns the descriptor with *size set, or -1 with errno set (EFBIG when too large, EINVAL
// when not a regular file).
int open_regular_file_beneath(int dir_fd, const char* relative, int64_t max_size, int64_t* size);

// Reads exactly size bytes from fd into buffer. 1, or 0 on an error or a short file.
int read_whole(int fd, uint8_t* buffer, int64_t size);

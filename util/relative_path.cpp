// Relative paths from the network: the refusal rules and link-free resolution beneath a directory.
#include "util/relative_path.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Walks the name once, checking each component when a '/' or the terminator closes it. For
// example, "a/../b" is refused as dot_component at its second '/', and "ab/c" with max_length 3 is
// refused as too_long at 'c', since slashes count towards the length.
path_fault check_relative_path(const char* name, size_t max_length) {
    if (!name || !*name)
        return path_fault::empty;
    if (*name == '/')
        return path_fault::absolute;
    size_t length = 0;
    const char* component = name;
    for (const char* p = name;; p++) {
        const unsigned char c = (unsigned char)*p;
        if (c == '/' || c == 0) {
            const size_t n = (size_t)(p - component);
            // A trailing "/" lands here too: the terminator closes an empty component.
            if (n == 0)
                return path_fault::empty_component;
            if ((n == 1 && component[0] == '.') ||
                (n == 2 && component[0] == '.' && component[1] == '.'))
                return path_fault::dot_component;
            // The loop leaves before the length is counted, so the terminator never counts towards
            // max_length.
            if (c == 0)
                break;
            component = p + 1;
        } else if (c == '\\') {
            return path_fault::backslash;
        } else if (c < 32 || c == 127) {
            return path_fault::control_byte;
        }
        // Counted as we go: a hostile name of megabytes is refused without a second pass.
        if (++length > max_length)
            return path_fault::too_long;
    }
    return path_fault::none;
}

const char* path_fault_text(path_fault fault) {
    switch (fault) {
    case path_fault::none:
        return "acceptable";
    case path_fault::empty:
        return "empty name";
    case path_fault::absolute:
        return "absolute path";
    case path_fault::empty_component:
        return "empty path component";
    case path_fault::dot_component:
        return "'.' or '..' path component";
    case path_fault::backslash:
        return "backslash in name";
    case path_fault::control_byte:
        return "control character in name";
    case path_fault::too_long:
        return "name too long";
    }
    return "unknown";
}

namespace {

// With O_NOFOLLOW and O_DIRECTORY, openat fails on a symbolic link or on anything that is not a
// directory.
constexpr int directory_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The next component of *p into out (NUL-terminated); advances *p past it and its "/".
// 0 when the component does not fit a file name.
int take_component(const char** p, char (&out)[path_component_max + 1]) {
    const char* start = *p;
    const char* end = strchr(start, '/');
    const size_t n = end ? (size_t)(end - start) : strlen(start);
    // After check_relative_path, n is never 0 here; the test against path_component_max is the one
    // that matters.
    if (n == 0 || n > path_component_max)
        return 0;
    memcpy(out, start, n);
    out[n] = 0;
    *p = end ? end + 1 : start + n;
    return 1;
}

} // namespace

int open_parent_beneath(int dir_fd, const char* relative, bool create, int mode,
                        const char** leaf) {
    // The check again here: no caller can hand a path that climbs out, whatever it forgot.
    if (!leaf || check_relative_path(relative, (size_t)-1) != path_fault::none) {
        errno = EINVAL;
        return -1;
    }
    // A duplicate, so the walk can close whatever it holds without ever closing the caller's
    // dir_fd.
    int current = fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
    if (current < 0)
        return -1;
    const char* p = relative;
    // Each pass opens one directory component from the last, until p holds no '/'. For "a/b/c" it
    // opens a, then b, and leaves p at "c".
    for (;;) {
        const char* slash = strchr(p, '/');
        if (!slash)
            break;
        char component[path_component_max + 1];
        if (!take_component(&p, component)) {
            close(current);
            errno = ENAMETOOLONG;
            return -1;
        }
        int next = openat(current, component, directory_flags);
        // A directory is made only when it is missing. EEXIST from another creator is accepted,
        // and the reopen uses the same flags, so a link put there meanwhile is still refused.
        if (next < 0 && errno == ENOENT && create) {
            if (mkdirat(current, component, (mode_t)mode) != 0 && errno != EEXIST) {
                const int saved = errno;
                close(current);
                errno = saved;
                return -1;
            }
            next = openat(current, component, directory_flags);
        }
        // close may change errno, so the openat failure is kept for the caller.
        const int saved = errno;
        close(current);
        if (next < 0) {
            errno = saved;
            return -1;
        }
        current = next;
    }
    // The loop only measured the directory components; the leaf is measured here.
    if (strlen(p) > path_component_max) {
        close(current);
        errno = ENAMETOOLONG;
        return -1;
    }
    *leaf = p;
    return current;
}

int open_regular_file_beneath(int dir_fd, const char* relative, int64_t max_size, int64_t* size) {
    const char* leaf = nullptr;
    // Without create, so a missing directory fails with ENOENT.
    const int parent = open_parent_beneath(dir_fd, relative, false, 0, &leaf);
    if (parent < 0)
        return -1;
    // O_NOFOLLOW refuses a link as the leaf itself; O_NONBLOCK keeps the open of a FIFO from
    // waiting for a writer.
    const int fd = openat(parent, leaf, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int saved = errno;
    close(parent);
    if (fd < 0) {
        errno = saved;
        return -1;
    }
    struct stat info;
    // fstat checks the object actually opened, not whatever the name points to later.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    if (info.st_size < 0 || (int64_t)info.st_size > max_size) {
        close(fd);
        errno = EFBIG;
        return -1;
    }
    if (size)
        *size = (int64_t)info.st_size;
    return fd;
}

// Loops over short reads and retries on EINTR. An end of file before size bytes (n == 0) gives 0,
// just as an error does.
int read_whole(int fd, uint8_t* buffer, int64_t size) {
    int64_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, buffer + done, (size_t)(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        done += n;
    }
    return 1;
}

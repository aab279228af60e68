// Directory creation, the writability probe and the advisory lock file.
#include "util/directories.h"

#include "util/debug_log.h"
#include "util/fixed_string.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

inline bool is_path_separator(char c) {
    return c == '/' || c == '\\';
}

// Name of the file created and deleted again to learn whether a directory is writable.
// Directories made for the client's own files are private to the user.
constexpr int private_directory_mode = 0700;

} // namespace

int vorn_recursive_mkdir(const char* path, int mode, fixed_string* error_out) {
    if (!path) {
        vorn_client_debug_log_flagged("Error in vorn_recursive_mkdir(), NULL path.", 4,
                                      log_module_support);
        return 0;
    }
    fixed_string working;
    const char* p = path;
    if (is_path_separator(*p))
        working.append('/');
    for (;;) {
        while (is_path_separator(*p))
            p++;
        const char* start = p;
        while (*p && !is_path_separator(*p))
            p++;
        // A last component without a separator after it names a file, not a directory.
        if (!*p)
            return 1;
        working.append(start, (size_t)(p - start));
        if (mkdir(working.c_str(), (mode_t)mode) != 0 && errno != EEXIST) {
            if (error_out)
                error_out->append(working);
            return 0;
        }
        working.append('/');
    }
}

int vorn_create_and_check_writeable_directory(const char* path, int mode, fixed_string* error_out) {
    (void)mode; // every directory of the client's own is private, whatever the caller asks
    if (!path) {
        vorn_client_debug_log_flagged(
            "Error in vorn_create_and_check_writeable_directory(), NULL path.", 4,
            log_module_support);
        return 0;
    }
    fixed_string probe;
    if (*path) {
        probe.append(path);
        probe.append('/');
        if (!vorn_recursive_mkdir(probe.c_str(), private_directory_mode, error_out))
            return 0;
    }
    probe.append(writability_probe_name);
    // The probe writes nothing and never follows a link, so a stale or planted file of that name
    // is neither truncated nor a way to reach another file.
    const int fd =
        open(probe.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error_out)
            error_out->append(probe);
        return 0;
    }
    close(fd);
    unlink(probe.c_str());
    return 1;
}

int lock_file_acquire(const char* path) {
    if (!path)
        return -1;
    // A link planted where the lock file belongs must not make us create or lock another file.
    const int fd =
        open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // The lock belongs to this process (it is a record lock on the whole file), so only another
    // process is kept out; closing any descriptor of the file here would drop it.
    if (lockf(fd, F_TLOCK, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int lock_file_release(int descriptor) {
    if (descriptor < 0)
        return 0;
    const int rc = lockf(descriptor, F_ULOCK, 0);
    close(descriptor);
    return rc == 0;
}

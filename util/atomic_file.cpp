// atomic_file: write a temporary file, sync it, rename it over the target.
#include "util/atomic_file.h"

#include "util/string_utils.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

atomic_file::~atomic_file() {
    abandon();
}

FILE* atomic_file::open(const char* path) {
    abandon();
    if (!path || !*path)
        return nullptr;
    // Room for the path and the temporary suffix; longer paths are refused rather than cut.
    static const char suffix[] = ".tmp-XXXXXX";
    if (strlen(path) + sizeof suffix > sizeof temp)
        return nullptr;
    safe_strcpy(target, path, sizeof target);
    strcpy(temp, path);
    strcat(temp, suffix);
    int fd = mkostemp(temp, O_CLOEXEC);
    if (fd < 0) {
        temp[0] = 0;
        return nullptr;
    }
    stream = fdopen(fd, "wb");
    if (!stream) {
        close(fd);
        unlink(temp);
        temp[0] = 0;
    }
    return stream;
}

int atomic_file::commit(bool extra_failure) {
    if (!stream)
        return 0;
    bool ok = !extra_failure;
    ok = fflush(stream) == 0 && ok;
    ok = !ferror(stream) && ok;
    ok = fsync(fileno(stream)) == 0 && ok;
    ok = fclose(stream) == 0 && ok;
    stream = nullptr;
    if (ok)
        ok = rename(temp, target) == 0;
    if (!ok)
        unlink(temp);
    temp[0] = 0;
    return ok ? 1 : 0;
}

void atomic_file::abandon() {
    if (stream) {
        fclose(stream);
        stream = nullptr;
    }
    if (temp[0]) {
        unlink(temp);
        temp[0] = 0;
    }
}

// libFuzzer target: the check of names from the network, against the rules it promises, and the
// link-free resolution of the names it accepts.
#include "util/relative_path.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

void require(bool ok) {
    if (!ok)
        abort();
}

// An empty directory the accepted names are resolved in (made once, never written to).
int empty_directory() {
    static int fd = -1;
    if (fd < 0) {
        char path[] = "/tmp/kestrel-fuzz-name-XXXXXX";
        require(mkdtemp(path) != nullptr);
        fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        rmdir(path); // the descriptor keeps it; nothing can be made in a removed directory
        require(fd >= 0);
    }
    return fd;
}

} // namespace

// The first byte chooses the length limit; the rest, up to a NUL, is the name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t limit = (size_t)data[0] * 4;
    const std::string name((const char*)data + 1, strnlen((const char*)data + 1, size - 1));
    const path_fault fault = check_relative_path(name.c_str(), limit);
    if (fault != path_fault::none) {
        require(strcmp(path_fault_text(fault), "acceptable") != 0);
        return 0;
    }
    // Accepted: relative, no empty, "." or ".." component, no backslash, no control byte, and
    // within the limit.
    require(!name.empty() && name.size() <= limit && name[0] != '/');
    size_t start = 0;
    for (;;) {
        const size_t end = name.find('/', start);
        const std::string component =
            name.substr(start, end == std::string::npos ? end : end - start);
        require(!component.empty() && component != "." && component != "..");
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    for (unsigned char c : name)
        require(c >= 32 && c != 127 && c != '\\');
    const char* leaf = nullptr;
    const int parent = open_parent_beneath(empty_directory(), name.c_str(), false, 0700, &leaf);
    if (parent >= 0) {
        require(leaf && !strchr(leaf, '/'));
        close(parent);
    }
    int64_t file_size = 0;
    require(open_regular_file_beneath(empty_directory(), name.c_str(), 1 << 20, &file_size) < 0);
    return 0;
}

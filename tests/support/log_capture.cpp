// Test helper: the private debug log file of a test process.
#include "tests/support/log_capture.h"

#include "tests/support/process.h"
#include "util/debug_log.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& log_path() {
    static const std::string path =
        std::string("/tmp/kestrel-tests-") + std::to_string(getpid()) + ".log";
    return path;
}

} // namespace

log_capture::log_capture(int level) {
    static bool routed = false;
    if (!routed) {
        unlink(log_path().c_str());
        vorn_client_set_debug_logfile_name(log_path().c_str());
        // Open now, so the opening banner is not counted as the first test's output.
        vorn_client_try_open_debug_logfile();
        routed = true;
        atexit([] { unlink(log_path().c_str()); });
    }
    debug_level = level;
    const long size = test_support::file_size(log_path());
    start = size < 0 ? 0 : size;
}

std::string log_capture::text() const {
    return test_support::read_file(log_path(), start);
}

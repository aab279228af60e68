// A private X server for tests that need a display, and a runner for the real kestrel program.
#pragma once

#include "build_settings.h"
#include "tests/support/process.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

// Starts Xvfb on a free display number and stops it when the object goes away. screen is the
// size and depth of its screen, as Xvfb's -screen takes it.
class xvfb_server {
  public:
    explicit xvfb_server(const std::string& screen = "1280x1024x24");
    ~xvfb_server();
    xvfb_server(const xvfb_server&) = delete;
    xvfb_server& operator=(const xvfb_server&) = delete;
    bool ok() const { return pid > 0 && !display.empty(); }
    const std::string& display_name() const { return display; } // ":N"

  private:
    pid_t pid = -1;
    std::string display;
};

struct window_info {
    bool found = false;
    std::string id;
    std::string title;
    int width = 0, height = 0;
};

// The debug log every kestrel run of this tree appends to (a build setting).
constexpr const char* kestrel_debug_log = KESTREL_DEBUG_LOG;

// Runs the kestrel binary on a display with a temporary HOME (unless HOME is overridden) and
// remembers where the debug log ended when it started.
class kestrel_run {
  public:
    // env_set entries "NAME=value" replace the defaults (DISPLAY, HOME) or are added (PATH, say);
    // env_unset removes names.
    kestrel_run(const xvfb_server& x, const std::vector<std::string>& args = {},
                const std::vector<std::string>& env_set = {},
                const std::vector<std::string>& env_unset = {}, const std::string& cwd = "");
    ~kestrel_run();

    const std::string& home() const { return home_dir.path(); }
    pid_t process() const { return pid; }
    // Waits for a visible top-level window with exactly this title.
    window_info wait_for_window(const std::string& title, int timeout_ms = 20000);
    // Exit status, or -1 when the program is still running after timeout_ms.
    int wait_exit_code(int timeout_ms);
    // What the program added to the debug log since it started; when the program set a big log
    // aside at its start, the rest of the old file and the whole new one.
    std::string log_since_start() const;
    void stop();

  private:
    const xvfb_server& server;
    temp_dir home_dir;
    long log_offset = 0;
    ino_t log_inode = 0; // of the log file at the start, 0 when there was none
    pid_t pid = -1;
};

// Asks a top-level window to close the way a window manager's close button does
// (a WM_DELETE_WINDOW client message). window_id is as printed by xdotool.
bool send_close_request(const std::string& display, const std::string& window_id);

// Path of the built kestrel binary (compiled into the tests).
std::string kestrel_binary();

} // namespace test_support

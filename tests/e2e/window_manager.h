// A window manager for end-to-end tests that need one: openbox on a private X display, with a
// HOME of its own so no player's settings reach it, stopped when the object goes away.
#pragma once

#include "tests/support/process.h"

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace test_support {

class window_manager {
  public:
    // Long enough for openbox to take over the display on a loaded machine.
    static constexpr int start_timeout_ms = 10000;

    explicit window_manager(const std::string& display) {
        // openbox runs its start-up command once it manages the screen; the file it makes says so.
        const std::string started = home.path() + "/started";
        const int out = open((home.path() + "/openbox.log").c_str(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid = spawn({"openbox", "--sm-disable", "--startup", "touch " + started},
                    environment_with({"DISPLAY=" + display, "HOME=" + home.path(),
                                      "XDG_CONFIG_HOME=" + home.path() + "/.config"},
                                     {"XDG_CONFIG_DIRS"}),
                    home.path(), out, out);
        if (out >= 0)
            close(out);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(start_timeout_ms);
        struct stat st;
        while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
            if (stat(started.c_str(), &st) == 0) {
                managing = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~window_manager() { stop_process(pid); }
    window_manager(const window_manager&) = delete;
    window_manager& operator=(const window_manager&) = delete;

    bool ok() const { return managing; }
    // What openbox printed, for a failure message.
    std::string log() const { return read_file(home.path() + "/openbox.log"); }

  private:
    temp_dir home;
    pid_t pid = -1;
    bool managing = false;
};

} // namespace test_support

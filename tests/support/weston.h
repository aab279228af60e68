// A private Wayland compositor for tests: weston with its headless backend (nothing on a screen,
// no keyboard and no pointer), listening in a runtime directory of its own.
#pragma once

#include "tests/support/process.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

// Starts weston and stops it when the object goes away.
class weston_server {
  public:
    weston_server();
    ~weston_server();
    weston_server(const weston_server&) = delete;
    weston_server& operator=(const weston_server&) = delete;
    bool ok() const { return pid > 0 && ready; }
    // What the compositor logged, for a failure message.
    std::string log() const;
    // The environment a toolkit program needs to be this compositor's client ("NAME=value"),
    // and the names to remove from it (an X display the test runner may have).
    std::vector<std::string> client_env() const;
    static std::vector<std::string> client_env_unset() { return {"DISPLAY"}; }

  private:
    temp_dir runtime; // made 0700, as XDG_RUNTIME_DIR must be
    pid_t pid = -1;
    bool ready = false;
};

} // namespace test_support

// Test helper: a real HTTP server (nginx) on a free loopback port with a generated configuration,
// run unprivileged from a private directory and stopped when the object goes away.
#pragma once

#include "tests/support/process.h"

#include <string>
#include <sys/types.h>

namespace test_support {

// A free TCP port on 127.0.0.1 (bound once and released; the caller binds it soon after).
int free_loopback_port();

class nginx_server {
  public:
    // extra_config is added inside the server block (locations, limit_rate, ssi ...).
    explicit nginx_server(const std::string& extra_config = "");
    ~nginx_server();
    nginx_server(const nginx_server&) = delete;
    nginx_server& operator=(const nginx_server&) = delete;

    // Whether nginx answers; a failure says why in error().
    bool ok() const { return pid > 0; }
    const std::string& error() const { return failure; }
    int port() const { return listen_port; }
    // The document root: files written here are served under "/".
    const std::string& root() const { return www; }
    std::string url(const std::string& path) const;

  private:
    temp_dir dir;
    std::string www;
    std::string failure;
    pid_t pid = -1;
    int listen_port = 0;
};

} // namespace test_support

// A private speech-dispatcher for tests: its own configuration, socket, pid file and logs in a
// temporary directory, and one output module that appends every message it speaks to a file, one
// line each, then takes a while before the message is done. A message the daemon stops is killed
// during that wait, so it never finishes.
#pragma once

#include "tests/support/process.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

class speech_daemon {
  public:
    // seconds_per_message: how long each message takes after it is written down.
    explicit speech_daemon(double seconds_per_message);
    ~speech_daemon();
    speech_daemon(const speech_daemon&) = delete;
    speech_daemon& operator=(const speech_daemon&) = delete;

    bool ok() const { return pid > 0; }
    // The value of SPEECHD_ADDRESS that reaches it.
    std::string address() const { return "unix_socket:" + socket_path; }
    // The messages written down so far, in order.
    std::vector<std::string> said() const;
    // Polls the messages written down every 50 ms until condition holds (true) or timeout_ms has
    // passed (false).
    bool wait_for_said(const std::function<bool(const std::vector<std::string>&)>& condition,
                       int timeout_ms) const;
    // Its own log, for a failure's message.
    std::string log() const;

  private:
    temp_dir dir;
    std::string socket_path;
    std::string said_path;
    pid_t pid = -1;
};

} // namespace test_support

// Test helpers: running programs with a given environment, capturing their output, temp dirs.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

// A directory under /tmp removed (recursively) when the object goes away.
class temp_dir {
  public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::string& path() const { return dir; }

  private:
    std::string dir;
};

// The current environment with some variables replaced ("NAME=value") or removed ("NAME").
std::vector<std::string> environment_with(const std::vector<std::string>& set,
                                          const std::vector<std::string>& unset = {});

// Starts argv[0] (searched on PATH) with env and working directory cwd (empty: inherit).
// stdout_fd and stderr_fd (when >= 0) receive the child's output. The child is killed when the
// calling process dies. Returns the pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& cwd = "", int stdout_fd = -1, int stderr_fd = -1);

// Runs a program to its end (at most timeout_ms) and returns its standard output.
// exit_code receives the exit status, or -1 on time-out or failure.
std::string run_capture(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        int timeout_ms, int* exit_code = nullptr);

// Waits for pid at most timeout_ms. Returns the exit status, 128 + signal, or -1 on time-out.
int wait_exit(pid_t pid, int timeout_ms);
// SIGTERM, then SIGKILL after grace_ms; reaps the child.
void stop_process(pid_t pid, int grace_ms = 2000);

// Reads one line from fd (a pipe from a child's output), without its '\n', within timeout_ms.
// Reads byte by byte, so nothing after the line is consumed. False on time-out or end of file.
bool read_line(int fd, int timeout_ms, std::string* line);

std::string read_file(const std::string& path, long offset = 0);
long file_size(const std::string& path); // -1 when missing
void write_file(const std::string& path, const std::string& content, int mode = 0644);

} // namespace test_support

// Test helpers: running programs with a given environment, capturing their output, temp dirs.
#include "tests/support/process.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// environ is the process's current environment, which environment_with copies.
extern char** environ;

namespace test_support {

// mkdtemp fills in the XXXXXX in place. On failure dir stays empty, and callers such as
// nginx_server treat an empty path as failure.
temp_dir::temp_dir() {
    char templ[] = "/tmp/kestrel-test-XXXXXX";
    char* made = mkdtemp(templ);
    dir = made ? made : "";
}

// FTW_DEPTH visits a directory's contents before the directory, so remove finds it empty. FTW_PHYS
// removes symbolic links themselves rather than following them. Returning 0 continues the walk
// after a failed remove.
temp_dir::~temp_dir() {
    if (dir.empty())
        return;
    nftw(
        dir.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) -> int {
            remove(path);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

// unset holds bare names, and set entries are matched by the part before '='. Example: set
// {"HOME=/x"}, unset {"DISPLAY"} drops both old entries, keeps the rest in order and appends
// "HOME=/x" at the end.
std::vector<std::string> environment_with(const std::vector<std::string>& set,
                                          const std::vector<std::string>& unset) {
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        std::string entry(*e);
        std::string name = name_of(entry);
        bool drop = false;
        for (const std::string& u : unset)
            drop = drop || u == name;
        for (const std::string& s : set)
            drop = drop || name_of(s) == name;
        if (!drop)
            env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

// args and envp point into the strings of argv and env, and are built before fork so the child can
// pass them to execve.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& cwd, int stdout_fd, int stderr_fd) {
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // PATH of the new environment decides where the program is found.
    std::string path = "/usr/local/bin:/usr/bin:/bin";
    // The last PATH= entry of env decides. Without one, the fixed default list is searched.
    for (const std::string& e : env)
        if (e.rfind("PATH=", 0) == 0)
            path = e.substr(5);

    // The parent's pid is taken before fork so the child can tell whether its parent is still the
    // same process.
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // A helper (Xvfb, kestrel, a peer) never outlives the test that started it, even when the
    // test crashes; otherwise it would hold the test runner's output pipe open.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, the death signal was never armed. The child then
    // has another parent and exits instead of running on unsupervised.
    if (getppid() != parent)
        _exit(127);
    if (stdout_fd >= 0)
        dup2(stdout_fd, 1);
    if (stderr_fd >= 0)
        dup2(stderr_fd, 2);
    // A failed chdir exits with 126, and a program that could not be run exits with 127. wait_exit
    // reports these codes like any others.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
        _exit(126);
    // A name containing '/' is run directly. Otherwise each PATH entry is tried in order, and
    // since execve returns only on failure, reaching the next pass means that candidate failed. An
    // empty entry gives "/" + name.
    if (argv[0].find('/') != std::string::npos) {
        execve(argv[0].c_str(), args.data(), envp.data());
    } else {
        size_t start = 0;
        // Using <= also tries the empty entry after a trailing ':'.
        while (start <= path.size()) {
            size_t end = path.find(':', start);
            if (end == std::string::npos)
                end = path.size();
            std::string candidate = path.substr(start, end - start) + "/" + argv[0];
            execve(candidate.c_str(), args.data(), envp.data());
            start = end + 1;
        }
    }
    _exit(127);
}

// waitpid with WNOHANG is polled every 10 ms. A pid that is no child or was already reaped returns
// -1, the same as a time-out. Example: a child killed by SIGKILL (9) returns 137.
int wait_exit(pid_t pid, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            if (WIFSIGNALED(status))
                return 128 + WTERMSIG(status);
            return -1;
        }
        if (r < 0)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// pid <= 0 is ignored because kill would then signal a whole group. After SIGKILL the reap waits
// up to 5 s.
void stop_process(pid_t pid, int grace_ms) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (wait_exit(pid, grace_ms) == -1) {
        kill(pid, SIGKILL);
        wait_exit(pid, 5000);
    }
}

// The parent closes its copy of the write end, so read sees end of file once the child, and
// anything that inherited its stdout, has closed it. Reading stops there, on error, or at the
// deadline.
std::string run_capture(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        int timeout_ms, int* exit_code) {
    int fds[2];
    if (pipe(fds) != 0) {
        if (exit_code)
            *exit_code = -1;
        return "";
    }
    pid_t pid = spawn(argv, env, "", fds[1]);
    close(fds[1]);
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            break;
        struct pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, (int)left) <= 0)
            break;
        char buf[4096];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, (size_t)n);
    }
    close(fds[0]);
    // A child that has not exited 1 s after its output ended is stopped, so it never outlives the
    // call. code stays -1 then.
    int code = wait_exit(pid, 1000);
    if (code == -1)
        stop_process(pid, 500);
    if (exit_code)
        *exit_code = code;
    return out;
}

bool read_line(int fd, int timeout_ms, std::string* line) {
    line->clear();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            return false;
        struct pollfd p = {fd, POLLIN, 0};
        int r = poll(&p, 1, (int)left);
        // An interrupted poll or read retries within the same deadline, not a fresh one.
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        *line += c;
    }
}

// A missing file and an empty one both give "". An offset past the end gives "" too.
std::string read_file(const std::string& path, long offset) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return "";
    if (offset > 0)
        fseek(f, offset, SEEK_SET);
    std::string content;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        content.append(buf, n);
    fclose(f);
    return content;
}

long file_size(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return -1;
    return (long)st.st_size;
}

// chmod runs after writing because fopen leaves an existing file's mode unchanged. A file that
// cannot be opened is skipped silently.
void write_file(const std::string& path, const std::string& content, int mode) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
    chmod(path.c_str(), (mode_t)mode);
}

} // namespace test_support

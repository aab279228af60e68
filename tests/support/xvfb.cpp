// A private X server for tests that need a display, and a runner for the real kestrel program.
#include "tests/support/xvfb.h"

#include <X11/Xlib.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#ifndef KESTREL_BINARY
// Used only when the build defines no KESTREL_BINARY: the bare program name.
#define KESTREL_BINARY "kestrel"
#endif

namespace test_support {

std::string kestrel_binary() {
    return KESTREL_BINARY;
}

xvfb_server::xvfb_server(const std::string& screen) {
    // Xvfb writes its chosen display number on the write end, which is passed to it by number in
    // argv.
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Xvfb picks a free display itself and writes its number on the descriptor we give it.
    std::vector<std::string> argv = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                     "-screen",   "0",          screen,
                                     "-nolisten", "tcp",        "-noreset"};
    // Xvfb's own output is discarded; only the display number is read, from the pipe.
    int devnull = open("/dev/null", O_WRONLY);
    pid = spawn(argv, environment_with({}), "", devnull, devnull);
    if (devnull >= 0)
        close(devnull);
    // The parent's copy of the write end must be closed, so that a read returns end of file once
    // Xvfb has exited or closed its copy, instead of waiting for data that never comes.
    close(fds[1]);
    std::string number;
    struct pollfd p = {fds[0], POLLIN, 0};
    // Reads one byte at a time until a newline, end of file, a failed read or 10 s without data.
    // For example, "1\n" gives display ":1"; nothing read leaves display empty and ok() false.
    while (poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty())
        display = ":" + number;
}

xvfb_server::~xvfb_server() {
    stop_process(pid);
}

kestrel_run::kestrel_run(const xvfb_server& x, const std::vector<std::string>& args,
                         const std::vector<std::string>& env_set,
                         const std::vector<std::string>& env_unset, const std::string& cwd)
    : server(x) {
    // Where the debug log ended before this run; a negative size counts as 0, so the whole log is
    // read later.
    long size = file_size(kestrel_debug_log);
    log_offset = size < 0 ? 0 : size;
    struct stat log_info;
    // The inode lets log_since_start tell whether the program replaced the log file; it stays 0
    // when the stat fails.
    if (stat(kestrel_debug_log, &log_info) == 0)
        log_inode = log_info.st_ino;
    // Entries are matched by the text before '='. For example, env_set {"HOME=/h", "PATH=/bin"}
    // gives DISPLAY=:N, HOME=/h, PATH=/bin.
    std::vector<std::string> set = {"DISPLAY=" + x.display_name(), "HOME=" + home_dir.path()};
    for (const std::string& s : env_set) {
        std::string name = s.substr(0, s.find('='));
        bool replaced = false;
        for (std::string& d : set)
            if (d.substr(0, d.find('=')) == name) {
                d = s;
                replaced = true;
            }
        if (!replaced)
            set.push_back(s);
    }
    // A name is dropped from the entries built here and is also passed to environment_with.
    for (const std::string& name : env_unset)
        for (auto it = set.begin(); it != set.end();)
            it = it->substr(0, it->find('=')) == name ? set.erase(it) : it + 1;
    std::vector<std::string> argv = {kestrel_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Without a cwd the program starts in its temporary home.
    pid = spawn(argv, environment_with(set, env_unset), cwd.empty() ? home_dir.path() : cwd);
}

kestrel_run::~kestrel_run() {
    stop();
}

void kestrel_run::stop() {
    stop_process(pid);
    // pid becomes -1, so a later stop() or the destructor passes -1 rather than the old pid.
    pid = -1;
}

int kestrel_run::wait_exit_code(int timeout_ms) {
    int code = wait_exit(pid, timeout_ms);
    // pid is kept while the program still runs, so the destructor can stop it later.
    if (code != -1)
        pid = -1;
    return code;
}

std::string kestrel_run::log_since_start() const {
    struct stat log_info;
    // A different inode means the file was set aside as ".old": the old file is read from the
    // offset and the new file is read whole.
    if (log_inode != 0 && stat(kestrel_debug_log, &log_info) == 0 && log_info.st_ino != log_inode)
        return read_file(std::string(kestrel_debug_log) + ".old", log_offset) +
               read_file(kestrel_debug_log);
    return read_file(kestrel_debug_log, log_offset);
}

window_info kestrel_run::wait_for_window(const std::string& title, int timeout_ms) {
    window_info info;
    auto env = environment_with({"DISPLAY=" + server.display_name()});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        // The title is anchored at both ends for an exact match. Each search may take up to 5 s,
        // and only the first id listed is used.
        std::string ids = run_capture(
            {"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, env, 5000);
        std::istringstream lines(ids);
        std::string id;
        if (std::getline(lines, id) && !id.empty()) {
            info.found = true;
            info.id = id;
            info.title = run_capture({"xdotool", "getwindowname", id}, env, 5000);
            // xdotool ends its output with a newline; it is stripped so the title compares equal.
            while (!info.title.empty() && info.title.back() == '\n')
                info.title.pop_back();
            std::string geometry = run_capture({"xwininfo", "-id", id}, env, 5000);
            std::istringstream g(geometry);
            std::string line;
            // Takes the number after the colon of xwininfo's "Width:" and "Height:" lines, so "
            // Width: 800" gives 800.
            while (std::getline(g, line)) {
                if (line.find("Width:") != std::string::npos)
                    info.width = atoi(line.substr(line.find(':') + 1).c_str());
                if (line.find("Height:") != std::string::npos)
                    info.height = atoi(line.substr(line.find(':') + 1).c_str());
            }
            // The window counts as found even when the geometry could not be read; width and
            // height then stay 0.
            return info;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return info;
}

bool send_close_request(const std::string& display, const std::string& window_id) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    // Base 0 reads a decimal id, as xdotool prints it, and also a 0x-prefixed one.
    Window w = (Window)strtoul(window_id.c_str(), nullptr, 0);
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    // WM_PROTOCOLS carrying WM_DELETE_WINDOW is the request a window manager sends for its close
    // button.
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    Status ok = XSendEvent(d, w, False, NoEventMask, &e);
    // The event is flushed so it leaves before this connection closes.
    XFlush(d);
    XCloseDisplay(d);
    return ok != 0;
}

} // namespace test_support

// A private Wayland compositor for tests, started on a socket in a private runtime directory.
#include "tests/support/weston.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace test_support {

namespace {

// The socket lives in this object's own runtime directory, so the fixed name cannot meet a
// compositor the test runner already has.
constexpr const char* socket_name = "wayland-kestrel-test";
// weston is up once its socket exists; a cold start loads its shell and backend modules.
constexpr int start_timeout_ms = 15000;

} // namespace

weston_server::weston_server() {
    // An empty path means the runtime directory was not made; pid stays -1, so ok() is false.
    if (runtime.path().empty())
        return;
    const std::string log_path = runtime.path() + "/weston.log";
    const std::vector<std::string> argv = {"weston",
                                           "--backend=headless-backend.so",
                                           std::string("--socket=") + socket_name,
                                           "--no-config",
                                           "--idle-time=0",
                                           "--log=" + log_path};
    // weston's stdout and stderr go to /dev/null; what it has to say goes to the --log file that
    // log() reads.
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // XDG_RUNTIME_DIR points at the private directory, and DISPLAY and WAYLAND_DISPLAY are
    // removed, so weston inherits no display from the test runner.
    pid = spawn(
        argv,
        environment_with({"XDG_RUNTIME_DIR=" + runtime.path()}, {"DISPLAY", "WAYLAND_DISPLAY"}), "",
        devnull, devnull);
    if (devnull >= 0)
        close(devnull);
    if (pid <= 0)
        return;
    const std::string socket_path = runtime.path() + "/" + socket_name;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(start_timeout_ms);
    // Polls every 20 ms. On timeout the loop just ends with ready still false, so ok() is false,
    // while pid stays set and the destructor stops the process.
    while (std::chrono::steady_clock::now() < deadline) {
        struct stat st;
        if (stat(socket_path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            ready = true;
            return;
        }
        // A zero timeout only asks whether weston has already exited (-1 while it runs); a
        // compositor that died before making its socket leaves pid -1.
        if (wait_exit(pid, 0) != -1) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

weston_server::~weston_server() {
    stop_process(pid);
}

std::string weston_server::log() const {
    return read_file(runtime.path() + "/weston.log");
}

// The two variables must name the same directory and socket as the server's, or the client looks
// elsewhere.
std::vector<std::string> weston_server::client_env() const {
    return {"XDG_RUNTIME_DIR=" + runtime.path(), std::string("WAYLAND_DISPLAY=") + socket_name,
            "GDK_BACKEND=wayland"};
}

} // namespace test_support

// Test helper: the scripted loopback HTTP peer.
#include "tests/http/scripted_http_server.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bounds of the peer's own waits, so a test that goes wrong never hangs here.
constexpr int accept_wait_ms = 10000;
constexpr int request_wait_ms = 5000;
constexpr int hold_wait_ms = 30000;

// True only when poll reports data or a pending connection within ms; a timeout (0) or an error
// (-1) both give false.
bool wait_readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

} // namespace

scripted_http_server::scripted_http_server(std::vector<script_step> script, bool hold)
    : steps(std::move(script)), hold_open(hold) {
    // The zeroed sin_port asks the kernel for a free port, which getsockname reads back; on any
    // failure the constructor returns with port 0 and no thread.
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || bind(listener, (sockaddr*)&address, sizeof address) != 0 ||
        listen(listener, 4) != 0 || getsockname(listener, (sockaddr*)&address, &size) != 0)
        return;
    listen_port = ntohs(address.sin_port);
    // Started last, so serve sees steps, hold_open and listener already set.
    thread = std::thread([this] { serve(); });
}

// Joins before closing the listener, which serve may still be waiting on.
scripted_http_server::~scripted_http_server() {
    if (thread.joinable())
        thread.join();
    if (listener >= 0)
        close(listener);
}

std::string scripted_http_server::request() {
    // Joining first means serve no longer writes received, so the copy is complete.
    if (thread.joinable())
        thread.join();
    return received;
}

std::vector<script_step> scripted_http_server::byte_by_byte(const std::string& bytes,
                                                            int delay_ms) {
    std::vector<script_step> steps;
    for (char c : bytes)
        steps.push_back({std::string(1, c), delay_ms});
    return steps;
}

void scripted_http_server::serve() {
    if (!wait_readable(listener, accept_wait_ms))
        return;
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0)
        return;
    const int one = 1;
    // Without Nagle's delay, byte_by_byte steps leave as separate segments instead of being
    // batched.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    const auto start = std::chrono::steady_clock::now();
    // Whole recv chunks are appended, so received may hold bytes past the blank line.
    while (received.find("\r\n\r\n") == std::string::npos &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(request_wait_ms)) {
        // The 100 ms poll keeps the deadline checked even when the client sends nothing.
        if (!wait_readable(fd, 100))
            continue;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        received.append(buffer, (size_t)n);
    }

    bool open = true;
    for (const script_step& step : steps) {
        if (step.delay_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(step.delay_ms));
        for (size_t sent = 0; open && sent < step.bytes.size();) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
            // would end the test process.
            const ssize_t n =
                send(fd, step.bytes.data() + sent, step.bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                open = false; // the client has gone
            else
                sent += (size_t)n;
        }
        if (!open)
            break;
    }
    if (open && hold_open) {
        // Silent until the client gives up and closes.
        const auto held = std::chrono::steady_clock::now();
        char buffer[4096];
        while (std::chrono::steady_clock::now() - held < std::chrono::milliseconds(hold_wait_ms)) {
            // Client data is read and discarded; only its close (recv 0) or an error ends the hold
            // early.
            if (wait_readable(fd, 50) && recv(fd, buffer, sizeof buffer, 0) <= 0)
                break;
        }
    }
    close(fd);
}

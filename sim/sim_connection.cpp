// One client connection of the simulator: the TLS handshake, line reading with time-outs, the
// record of received lines, writing, and a graceful close.
#include "sim/sim_connection.h"

#include "sim/sim_log.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

namespace {

// A client that reads nothing for this long is taken as gone (the real client drains its socket
// every 20 ms).
constexpr int write_stall_limit_ms = 60000;
// Lines longer than the client's own 10000-byte outgoing buffer cannot come from it; this cap
// only protects the simulator from a peer that never sends a line feed.
constexpr size_t max_line_bytes = 65536;
// TLS records are at most 16 KB of plain text.
constexpr int read_chunk_bytes = 16384;
// How long a closing connection waits for the client's end of the stream.
constexpr int close_linger_ms = 1000;
// Largest single SSL_write.
constexpr size_t write_chunk_bytes = 1 << 20;

using clock_type = std::chrono::steady_clock;

int ms_left(clock_type::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left < 0 ? 0 : (int)std::min<long long>(left, INT_MAX);
}

} // namespace

connection::connection(SSL_CTX* context, int descriptor, FILE* record)
    : ssl(SSL_new(context)), descriptor(descriptor), record(record), open(false) {
    int flags = fcntl(descriptor, F_GETFL, 0);
    fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    if (ssl) {
        SSL_set_fd(ssl, descriptor);
        SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    }
}

connection::~connection() {
    finish();
    if (ssl)
        SSL_free(ssl);
    if (descriptor >= 0)
        close(descriptor);
}

bool connection::wait_for(short events, int timeout_ms) {
    struct pollfd p = {descriptor, events, 0};
    for (;;) {
        int r = poll(&p, 1, timeout_ms);
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

bool connection::handshake(int timeout_ms) {
    if (!ssl)
        return false;
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        ERR_clear_error();
        int r = SSL_accept(ssl);
        if (r == 1) {
            open = true;
            return true;
        }
        int e = SSL_get_error(ssl, r);
        short events = e == SSL_ERROR_WANT_READ ? POLLIN : e == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
        if (!events) {
            char why[256];
            ERR_error_string_n(ERR_get_error(), why, sizeof why);
            log("TLS handshake failed (%s)", why);
            return false;
        }
        if (!wait_for(events, ms_left(deadline))) {
            log("TLS handshake timed out");
            return false;
        }
    }
}

bool connection::send(const std::string& bytes) {
    size_t done = 0;
    while (open && done < bytes.size()) {
        size_t chunk = std::min(bytes.size() - done, write_chunk_bytes);
        ERR_clear_error();
        int r = SSL_write(ssl, bytes.data() + done, (int)chunk);
        if (r > 0) {
            done += (size_t)r;
            sent += (unsigned long long)r;
            continue;
        }
        int e = SSL_get_error(ssl, r);
        short events = e == SSL_ERROR_WANT_WRITE ? POLLOUT : e == SSL_ERROR_WANT_READ ? POLLIN : 0;
        if (!events) {
            log("client went away while the simulator was writing");
            open = false;
        } else if (!wait_for(events, write_stall_limit_ms)) {
            log("client stopped reading for %d ms, dropping it", write_stall_limit_ms);
            open = false;
        }
    }
    return open;
}

bool connection::take_line(std::string* line) {
    size_t end = input.find('\n');
    if (end == std::string::npos) {
        if (input.size() <= max_line_bytes)
            return false;
        log("line longer than %zu bytes, cut", max_line_bytes);
        *line = input.substr(0, max_line_bytes);
        input.erase(0, max_line_bytes);
    } else {
        *line = input.substr(0, end);
        input.erase(0, end + 1);
    }
    if (record) {
        fwrite(line->data(), 1, line->size(), record);
        fputc('\n', record);
        fflush(record);
    }
    return true;
}

connection::read_result connection::read_line(std::string* line, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    char buf[read_chunk_bytes];
    for (;;) {
        if (take_line(line))
            return line_read;
        if (!open)
            return closed;
        if (SSL_pending(ssl) == 0 && !wait_for(POLLIN, timeout_ms < 0 ? -1 : ms_left(deadline)))
            return timed_out;
        ERR_clear_error();
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n > 0) {
            input.append(buf, (size_t)n);
            continue;
        }
        int e = SSL_get_error(ssl, n);
        if (e == SSL_ERROR_WANT_READ)
            continue;
        if (e == SSL_ERROR_WANT_WRITE) {
            wait_for(POLLOUT, write_stall_limit_ms);
            continue;
        }
        open = false;
        return closed;
    }
}

void connection::finish() {
    if (descriptor < 0)
        return;
    if (open && ssl) {
        ERR_clear_error();
        SSL_shutdown(ssl);
    }
    open = false;
    shutdown(descriptor, SHUT_WR);
    // Drain until the client closes its side, so unread bytes do not turn the close into a
    // reset that could discard our last message before the client has read it.
    auto deadline = clock_type::now() + std::chrono::milliseconds(close_linger_ms);
    char buf[read_chunk_bytes];
    while (wait_for(POLLIN, ms_left(deadline))) {
        ssize_t n = read(descriptor, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            break;
        if (ms_left(deadline) == 0)
            break;
    }
    close(descriptor);
    descriptor = -1;
}

} // namespace sim

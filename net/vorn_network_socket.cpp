// vorn_network_socket: descriptor operations beneath the TCP socket and the errno-to-code mapping.
#include "net/vorn_network_socket.h"

#include "util/debug_log.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One row of the lookup table: a raw errno value and the socket code it is reported as.
struct errno_code {
    int errno_value;
    int code;
};

// One row per errno the socket distinguishes; anything else is socket_error_other.
const errno_code errno_codes[] = {
    {0, socket_no_error},
    {EBADF, socket_bad_argument},
    {EINVAL, socket_bad_argument},
    {EBADFD, socket_bad_argument},
    {ENOTSOCK, socket_bad_argument},
    {EFAULT, socket_address_fault},
    {ENFILE, socket_out_of_descriptors},
    {EMFILE, socket_out_of_descriptors},
    {ENOMEM, socket_out_of_memory},
    {ENOBUFS, socket_out_of_memory},
    {EMSGSIZE, socket_message_too_big},
    {EADDRINUSE, socket_address_in_use},
    {EPIPE, socket_broken_pipe},
    {ESHUTDOWN, socket_broken_pipe},
    {ECONNABORTED, socket_connection_reset},
    {ECONNRESET, socket_connection_reset},
    {EHOSTDOWN, socket_host_down},
    {EHOSTUNREACH, socket_host_unreachable},
    {ENETDOWN, socket_network_down},
    {ENETUNREACH, socket_network_unreachable},
    {ENETRESET, socket_network_reset},
    {EAGAIN, socket_would_block},
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, socket_would_block},
#endif
    {ERESTART, socket_would_block},
    {EINPROGRESS, socket_in_progress},
    {EINTR, socket_interrupted},
    {ECONNREFUSED, socket_connection_refused},
    {ETIMEDOUT, socket_timeout},
    {EALREADY, socket_already_done},
    {EISCONN, socket_already_connected},
    {ENOTCONN, socket_not_connected},
};

// Reads the status flags and writes them back with only O_NONBLOCK changed, so any other flag
// already set is kept. Returns 1 on success and 0 when either fcntl call fails.
int set_nonblocking_flag(int descriptor, bool nonblocking) {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0)
        return 0;
    const int wanted = nonblocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(descriptor, F_SETFL, wanted) < 0 ? 0 : 1;
}

} // namespace

// Scans the rows in table order, so the first row holding the value wins, and several errno values
// share one code (EBADF and ENOTSOCK both give socket_bad_argument, -11). The EWOULDBLOCK row is
// compiled only where it differs from EAGAIN; otherwise the EAGAIN row already matches it.
int socket_error_code(int errno_value) {
    for (const errno_code& row : errno_codes)
        if (row.errno_value == errno_value)
            return row.code;
    return socket_error_other;
}

// socket_no_error is included because a call that failed while errno was still 0 maps to it, and
// that counts as nothing having happened rather than as a lost connection.
bool socket_code_is_retry_later(int code) {
    return code == socket_no_error || code == socket_would_block || code == socket_in_progress ||
           code == socket_interrupted;
}

int vorn_network_socket::set_blocking(int descriptor) {
    if (set_nonblocking_flag(descriptor, false))
        return 1;
    vorn_client_debug_log_flagged(
        "Error in vorn_network_socket::set_blocking(), setting blocking mode failed.", 2,
        log_module_network);
    return 0;
}

int vorn_network_socket::set_nonblocking(int descriptor) {
    if (set_nonblocking_flag(descriptor, true))
        return 1;
    vorn_client_debug_log_flagged(
        "Error in vorn_network_socket::set_nonblocking(), setting nonblocking mode failed.", 2,
        log_module_network);
    return 0;
}

int vorn_network_socket::read(int descriptor, void* buffer, int size) {
    // A negative size is clamped to zero before the conversion to size_t. A successful count fits
    // in int because it never exceeds size.
    const ssize_t n = ::recv(descriptor, buffer, (size_t)(size < 0 ? 0 : size), 0);
    return n < 0 ? socket_error_code(errno) : (int)n;
}

int vorn_network_socket::write(int descriptor, const void* bytes, int length) {
    // send() rather than write() so that a peer that has gone away cannot raise SIGPIPE.
    const ssize_t n = ::send(descriptor, bytes, (size_t)(length < 0 ? 0 : length), MSG_NOSIGNAL);
    return n < 0 ? socket_error_code(errno) : (int)n;
}

int vorn_network_socket::connect(int descriptor, const sockaddr_in& address) {
    // A blocking socket returns 0 only once it is connected. A non-blocking one normally fails
    // with EINPROGRESS (socket_in_progress, -31), and the outcome is learned later through select
    // and pending_error.
    if (::connect(descriptor, (const sockaddr*)&address, sizeof(address)) == 0)
        return 0;
    return socket_error_code(errno);
}

int vorn_network_socket::select(int descriptor, bool want_read, bool want_write, int milliseconds,
                                socket_readiness* result) {
    // poll() instead of select() itself: a descriptor number above FD_SETSIZE would overrun an
    // fd_set, while poll has no such limit. The readiness it reports is mapped back to select's.
    pollfd entry = {};
    entry.fd = descriptor;
    // POLLPRI is always requested, so urgent data is seen as an exception even when neither read
    // nor write readiness was asked for.
    entry.events = POLLPRI;
    if (want_read)
        entry.events |= POLLIN;
    if (want_write)
        entry.events |= POLLOUT;
    // Any negative time-out becomes -1, which makes poll wait without limit; 0 returns at once,
    // which poll_state relies on.
    const int n = ::poll(&entry, 1, milliseconds < 0 ? -1 : milliseconds);
    if (n < 0)
        return socket_error_code(errno);
    // POLLNVAL means the descriptor is not open, and it is reported as socket_bad_argument rather
    // than as readiness.
    if (entry.revents & POLLNVAL)
        return socket_bad_argument;
    // As select() sees it: an error is both readable and writable, a hang-up only readable.
    socket_readiness seen = {};
    seen.readable = want_read && (entry.revents & (POLLIN | POLLHUP | POLLERR));
    seen.writable = want_write && (entry.revents & (POLLOUT | POLLERR));
    seen.exception = (entry.revents & POLLPRI) != 0;
    if (result)
        *result = seen;
    // Readiness that was not asked for is dropped. With want_write alone and a revents of only
    // POLLHUP, all three fields are false and the result is 0, although poll itself returned 1.
    return (seen.readable || seen.writable || seen.exception) ? 1 : 0;
}

int vorn_network_socket::pending_error(int descriptor) {
    int error = 0;
    socklen_t length = sizeof(error);
    // SO_ERROR hands back, and clears, the error left by a non-blocking connect. If getsockopt
    // itself fails, the code comes from errno instead.
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return socket_error_code(errno);
    return error == 0 ? 0 : socket_error_code(error);
}

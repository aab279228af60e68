// vorn_network_socket: descriptor operations beneath the TCP socket and the errno-to-code mapping.
#pragma once

struct sockaddr_in;

// Every failed system call is reported as one of these codes (never a raw errno), so callers
// compare against a short fixed list whatever the platform.
constexpr int socket_error_other = -1;          // every errno not listed below
constexpr int socket_no_error = -2;             // errno 0
constexpr int socket_bad_argument = -11;        // EBADF, EINVAL, EBADFD, ENOTSOCK
constexpr int socket_address_fault = -12;       // EFAULT
constexpr int socket_out_of_descriptors = -13;  // ENFILE, EMFILE; a failed socket creation
constexpr int socket_out_of_memory = -14;       // ENOMEM, ENOBUFS
constexpr int socket_message_too_big = -15;     // EMSGSIZE
constexpr int socket_address_in_use = -16;      // EADDRINUSE
constexpr int socket_broken_pipe = -20;         // EPIPE, ESHUTDOWN
constexpr int socket_connection_reset = -21;    // ECONNABORTED, ECONNRESET; every TLS failure
constexpr int socket_host_down = -22;           // EHOSTDOWN
constexpr int socket_host_unreachable = -23;    // EHOSTUNREACH
constexpr int socket_network_down = -24;        // ENETDOWN
constexpr int socket_network_unreachable = -25; // ENETUNREACH
constexpr int socket_network_reset = -26;       // ENETRESET
constexpr int socket_would_block = -30;         // EAGAIN, ERESTART
constexpr int socket_in_progress = -31;         // EINPROGRESS; a connect while one is pending
constexpr int socket_interrupted = -32;         // EINTR
constexpr int socket_connection_refused = -40;  // ECONNREFUSED
constexpr int socket_timeout = -41;             // ETIMEDOUT; a connect not finished in time
constexpr int socket_already_done = -42;        // EALREADY
constexpr int socket_already_connected = -43;   // EISCONN
constexpr int socket_not_connected = -44;       // ENOTCONN; read or write while not connected

// Maps an errno value to its code; unknown values give socket_error_other.
int socket_error_code(int errno_value);

// Codes that mean "nothing happened, try again later" rather than a failure.
bool socket_code_is_retry_later(int code);

// What a wait on one descriptor saw. Readiness follows select(): an error on the descriptor counts
// as readable and writable, a hang-up as readable (the following call reports either), and only
// urgent data counts as an exception.
struct socket_readiness {
    bool readable;
    bool writable;
    bool exception;
};

class vorn_network_socket {
  public:
    // Clear or set O_NONBLOCK. Return 1 on success, 0 (logged) on failure.
    static int set_blocking(int descriptor);
    static int set_nonblocking(int descriptor);

    // Bytes transferred (0 from read is the end of the stream), or a code on failure. Writing
    // never raises SIGPIPE; a peer that is gone gives socket_broken_pipe.
    static int read(int descriptor, void* buffer, int size);
    static int write(int descriptor, const void* bytes, int length);

    // 0 when connected at once, otherwise the code (socket_in_progress for a pending
    // non-blocking connect).
    static int connect(int descriptor, const sockaddr_in& address);

    // Waits at most milliseconds (negative: without limit) for the requested readiness or an
    // exception. Returns the number of ready descriptors (0 on time-out, 1 otherwise) with
    // *result filled in, or a code.
    static int select(int descriptor, bool want_read, bool want_write, int milliseconds,
                      socket_readiness* result);

    // The pending error of a finished non-blocking connect: 0 when it succeeded, else its code.
    static int pending_error(int descriptor);
};

// vorn_tcp_socket: the client's IPv4 TCP endpoint, never blocking the caller for long, with
// optional TLS on top.
#include "net/vorn_tcp_socket.h"

#include "net/ssl_context.h"
#include "net/vorn_network_socket.h"
#include "util/debug_log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// An OpenSSL cipher string: the high-strength suites, ordered strongest first, with
// unauthenticated (aNULL) suites excluded.
constexpr const char* socket_cipher_list = "HIGH:@STRENGTH:!aNULL";

constexpr int max_port = 65535;

// Room for the longest fixed message with one number.
constexpr int socket_message_bytes = 160;

// Every message here goes to the network log module; category is passed through unchanged.
void log_network(const char* message, int category) {
    vorn_client_debug_log_flagged(message, category, log_module_network);
}

// The first IPv4 address of a dotted quad or a host name.
bool resolve_ipv4(const char* address, in_addr* result) {
    // Null or empty input fails without a lookup. A dotted quad is taken directly from inet_addr;
    // anything else is looked up with getaddrinfo, restricted to IPv4 stream addresses, and only
    // the first answer is used.
    if (!address || !*address)
        return false;
    const in_addr_t numeric = inet_addr(address);
    if (numeric != INADDR_NONE) {
        result->s_addr = numeric;
        return true;
    }
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(address, nullptr, &hints, &found) != 0 || !found)
        return false;
    *result = ((const sockaddr_in*)found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// Sets (milliseconds > 0) or clears (0) the kernel's limit on one blocking receive and send.
void set_io_timeouts(int descriptor, int milliseconds) {
    // Example: 2500 ms gives tv_sec 2 and tv_usec 500000. 0 gives a zero timeval, which the kernel
    // treats as no limit.
    timeval limit = {};
    limit.tv_sec = milliseconds / 1000;
    limit.tv_usec = (milliseconds % 1000) * 1000;
    setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

long long monotonic_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds from the monotonic clock, so deadlines do not move when the wall clock is
    // changed. For example, 5 s and 250000000 ns give 5250.
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

} // namespace

// A descriptor of -1 marks that no socket is open, and TLS stays off until enable_ssl is called.
vorn_tcp_socket::vorn_tcp_socket()
    : ssl(nullptr), use_ssl(false), descriptor(-1), peer(), state(socket_state_unconnected),
      last_error(0), handshake_timeout_ms(tls_handshake_timeout_ms) {}

vorn_tcp_socket::~vorn_tcp_socket() {
    // A descriptor still open here means close_socket was not called; it is logged and closed
    // anyway. SSL_free does nothing when given null.
    if (descriptor >= 0) {
        log_network("Error in ~vorn_tcp_socket(), socket not closed.", 2);
        close(descriptor);
    }
    SSL_free(ssl);
}

int vorn_tcp_socket::enable_ssl() {
    // TLS can be switched only while unconnected. The flag is read when the next connection
    // reaches ssl_try_connect, which is where the handle is created.
    if (state != socket_state_unconnected) {
        log_network("Error in vorn_tcp_socket::enable_ssl(), socket not in unconnected state.", 2);
        return 0;
    }
    if (use_ssl)
        log_network("Error in vorn_server_socket_writeable::make_ssl_capable(), socket already SSL "
                    "enabled.",
                    2);
    use_ssl = true;
    return 1;
}

int vorn_tcp_socket::disable_ssl() {
    if (state != socket_state_unconnected) {
        log_network("Error in vorn_tcp_socket::disable_ssl(), socket not in unconnected state.", 2);
        return 0;
    }
    use_ssl = false;
    // The handle of an earlier TLS connection is freed here, since drop_connection keeps it.
    SSL_free(ssl);
    ssl = nullptr;
    return 1;
}

void vorn_tcp_socket::drop_connection() {
    // Leaves ssl allocated. ssl_try_connect frees it before making a new one, and the destructor
    // frees the last one.
    state = socket_state_unconnected;
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

void vorn_tcp_socket::close_socket() {
    drop_connection();
}

void vorn_tcp_socket::set_keepalive(int idle_s, int interval_s, int probes) {
    // These values are only stored. apply_keepalive uses them on the descriptor made by each later
    // start_nonblocking_connect, so a change does not reach a connection that is already open. An
    // idle time of zero or less turns keepalive off.
    keepalive_idle_s = idle_s > 0 ? idle_s : 0;
    keepalive_interval_s = interval_s;
    keepalive_probes = probes;
}

// A connection without keepalive still works, so a refused option is only logged.
void vorn_tcp_socket::apply_keepalive() {
    if (keepalive_idle_s <= 0)
        return;
    const int on = 1;
    // The chain stops at the first refused option, so the options after it are not attempted.
    if (setsockopt(descriptor, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
        setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, &keepalive_idle_s,
                   sizeof keepalive_idle_s) != 0 ||
        setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, &keepalive_interval_s,
                   sizeof keepalive_interval_s) != 0 ||
        setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPCNT, &keepalive_probes,
                   sizeof keepalive_probes) != 0)
        log_network("Error in vorn_tcp_socket::apply_keepalive(), keepalive refused.", 1);
}

int vorn_tcp_socket::start_nonblocking_connect(const char* address, int port) {
    // state is tested as bits. A connect or handshake already under way gives socket_in_progress,
    // and an established connection gives socket_already_connected. Both return -1 and leave the
    // existing connection as it is.
    if (state & (socket_state_connecting | socket_state_tls_handshake)) {
        last_error = socket_in_progress;
        return -1;
    }
    if (state & socket_state_connected) {
        last_error = socket_already_connected;
        return -1;
    }
    // A descriptor still open in the unconnected state is closed before a new one is made, so it
    // does not stay open unreferenced.
    if (descriptor >= 0) {
        log_network("Error in vorn_tcp_socket::start_nonblocking_connect(), socket not closed.", 2);
        drop_connection();
    }

    in_addr host = {};
    // The port must lie in 0 to 65535 to fit the 16-bit field. This failure returns
    // socket_bad_argument (-11) itself rather than -1.
    if (port < 0 || port > max_port || !resolve_ipv4(address, &host)) {
        log_network("Error in vorn_tcp_socket::start_nonblocking_connect(), bad address or port.",
                    2);
        last_error = socket_bad_argument;
        return socket_bad_argument;
    }

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log_network("Error in vorn_tcp_socket::start_nonblocking_connect(), unable to create new "
                    "socket?",
                    1);
        last_error = socket_out_of_descriptors;
        return -1;
    }
    descriptor = fd;
    // Keepalive is set before connecting, and the descriptor is made non-blocking so that connect
    // returns at once.
    apply_keepalive();
    state = socket_state_connecting;
    peer = sockaddr_in();
    peer.sin_family = AF_INET;
    peer.sin_port = htons((uint16_t)port);
    peer.sin_addr = host;
    vorn_network_socket::set_nonblocking(descriptor);

    const int result = vorn_network_socket::connect(descriptor, peer);
    // When TCP connects at once, TLS (if enabled) starts immediately, and the return is
    // ssl_try_connect's 1, 0 or -1.
    if (result == 0 || result == socket_already_connected) {
        last_error = 0;
        return ssl_try_connect(false);
    }
    // socket_in_progress, socket_would_block, socket_interrupted, socket_no_error and
    // socket_already_done all mean the connect is still pending. The call returns 0 with the state
    // connecting, for poll_state or connect_with_timeout to finish.
    if (socket_code_is_retry_later(result) || result == socket_already_done)
        return 0;
    // Any other code is a hard failure: the descriptor is closed and the code is returned.
    last_error = result;
    drop_connection();
    return result;
}

int vorn_tcp_socket::connect_with_timeout(const char* address, int port, int milliseconds) {
    // Returns 1 when connected (with TLS done, if enabled); otherwise returns -1 with last_error
    // set and the descriptor closed. Only a 0 from start_nonblocking_connect, meaning a pending
    // connect or handshake, leads to a wait.
    const int started = start_nonblocking_connect(address, port);
    if (started == 1)
        return 1;
    if (started < 0)
        return -1;

    if (state == socket_state_tls_handshake) {
        // TCP was up at once and the handshake has begun; finish it the same bounded way.
        if (blocking_handshake() == 1)
            return 1;
    } else if (state == socket_state_connecting) {
        socket_readiness seen = {};
        // Waits for writability only, since a connect that finishes, whether it succeeded or
        // failed, makes the descriptor writable. A time-out sets socket_timeout, and urgent data
        // counts as a reset.
        const int waited =
            vorn_network_socket::select(descriptor, false, true, milliseconds, &seen);
        bool writable = false;
        if (waited == 0) {
            last_error = socket_timeout;
        } else if (waited < 0) {
            last_error = waited;
            writable = socket_code_is_retry_later(waited);
        } else if (seen.exception) {
            last_error = socket_connection_reset;
        } else {
            writable = true;
        }
        if (writable) {
            // A failed connect also makes the descriptor writable; its own error says why.
            const int pending = vorn_network_socket::pending_error(descriptor);
            if (pending != 0) {
                last_error = pending;
            } else {
                // Runs the handshake in blocking mode, bounded by handshake_timeout_ms.
                const int result = ssl_try_connect(true);
                if (result == 1)
                    return 1;
                if (result == 0) // no TLS handle could be made; nothing will finish this connect
                    last_error = socket_connection_reset;
            }
        }
    }
    // Every path that does not return 1 ends here, so the socket is unconnected after -1.
    drop_connection();
    return -1;
}

// Advances a pending connection by one step without waiting and returns the resulting state; it is
// called repeatedly until the state is connected or unconnected. In either of those two states the
// call only sets last_error.
int vorn_tcp_socket::poll_state() {
    switch (state) {
    case socket_state_connecting: {
        socket_readiness seen = {};
        const int waited = vorn_network_socket::select(descriptor, false, true, 0, &seen);
        // A zero-time select that sees nothing, or a retryable error, leaves the connect pending
        // for the next call.
        if (waited == 0 || (waited < 0 && socket_code_is_retry_later(waited)))
            break;
        if (waited < 0) {
            last_error = waited;
            drop_connection();
        } else if (seen.exception) {
            last_error = socket_connection_reset;
            drop_connection();
        } else {
            const int pending = vorn_network_socket::pending_error(descriptor);
            if (pending != 0) {
                last_error = pending;
                drop_connection();
            } else {
                // TCP is up. Without TLS this marks the socket connected; with TLS it starts the
                // handshake in non-blocking steps that later calls continue.
                ssl_try_connect(false);
            }
        }
        break;
    }
    case socket_state_tls_handshake:
        // One more non-blocking handshake step: 0 keeps the state, 1 makes it connected, and -1
        // closes the socket.
        if (ssl_retry_connect() < 0)
            drop_connection();
        break;
    case socket_state_unconnected:
        last_error = socket_not_connected;
        break;
    case socket_state_connected:
        last_error = socket_already_connected;
        break;
    }
    return state;
}

int vorn_tcp_socket::ssl_try_connect(bool blocking) {
    // Without TLS, TCP alone completes the connection.
    if (!use_ssl) {
        state = socket_state_connected;
        return 1;
    }
    if (state != socket_state_connecting) {
        log_network("Error in vorn_tcp_socket::ssl_try_connect(), socket not in connecting state.",
                    2);
    } else {
        // A fresh handle is made for every connection; the previous handle and the thread's
        // OpenSSL error queue are discarded first.
        SSL_free(ssl);
        ERR_clear_error();
        ssl = SSL_new(ssl_context());
        if (!ssl) {
            log_network("Unable to allocate SSL struct in vorn_tcp_socket::ssl_try_connect(), did "
                        "you run vorn_ssl_startup()?",
                        256);
            log_openssl_error(256, log_module_network);
            // Returns 0 with the descriptor still open and the state still connecting.
            return 0;
        }
        if (!server_name.empty()) {
            // A name is sent and checked; an address is only checked.
            struct in_addr as_address;
            // inet_pton decides which kind server_name is: an IPv4 literal is matched against the
            // certificate's IP addresses, and anything else against its host names.
            if (inet_pton(AF_INET, server_name.c_str(), &as_address) == 1) {
                X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), server_name.c_str());
            } else {
                SSL_set_tlsext_host_name(ssl, server_name.c_str());
                SSL_set1_host(ssl, server_name.c_str());
            }
        }
        if (!SSL_set_cipher_list(ssl, socket_cipher_list)) {
            log_network("Error in vorn_tcp_socket::ssl_try_connect(), unable to set cipher list?",
                        2);
        } else if (!SSL_set_fd(ssl, descriptor)) {
            log_network("Error in vorn_tcp_socket::ssl_try_connect(), set_fd failed?", 2);
        } else {
            // The state changes before the first step so that poll_state routes later calls to
            // ssl_retry_connect.
            state = socket_state_tls_handshake;
            const int result = blocking ? blocking_handshake() : ssl_retry_connect();
            if (result < 0)
                drop_connection();
            return result;
        }
        ERR_clear_error();
    }
    // A cipher-list or set_fd failure, or a call outside the connecting state, closes the socket
    // and reports a reset.
    drop_connection();
    last_error = socket_connection_reset;
    return -1;
}

// Runs the handshake on a blocking descriptor with kernel limits on receive and send, then
// restores non-blocking mode and clears the limits whatever the outcome. A handshake_timeout_ms of
// zero or less sets no limit, so the loop waits as long as the handshake takes.
int vorn_tcp_socket::blocking_handshake() {
    const int limit = handshake_timeout_ms;
    if (limit > 0)
        set_io_timeouts(descriptor, limit);
    vorn_network_socket::set_blocking(descriptor);

    // With the kernel limits set, a blocking receive that waited too long returns "try again",
    // which the handshake reports as "not yet". A signal can do the same early, so the attempt
    // is repeated with whatever time remains.
    const long long deadline = monotonic_ms() + limit;
    int result = ssl_retry_connect();
    bool timed_out = false;
    while (result == 0) {
        const long long remaining = deadline - monotonic_ms();
        // Example: a limit of 5000 and an attempt that returned after 1200 ms leave 3800 ms, which
        // become the kernel limit for the next attempt.
        if (limit > 0 && remaining <= 0) {
            timed_out = true;
            break;
        }
        if (limit > 0)
            set_io_timeouts(descriptor, (int)remaining);
        result = ssl_retry_connect();
    }

    vorn_network_socket::set_nonblocking(descriptor);
    if (limit > 0)
        set_io_timeouts(descriptor, 0);
    // A time-out returns -1 without closing the socket; both callers, ssl_try_connect and
    // connect_with_timeout, close it on -1.
    if (timed_out) {
        char message[socket_message_bytes];
        snprintf(message, sizeof message,
                 "Error in vorn_tcp_socket::ssl_try_connect(), TLS handshake timed out after %d "
                 "ms.",
                 limit);
        log_network(message, 2);
        last_error = socket_timeout;
        return -1;
    }
    return result;
}

int vorn_tcp_socket::ssl_retry_connect() {
    // Without a handle there is no handshake to continue, so this is reported as a reset.
    if (!ssl) {
        log_network("Error in vorn_tcp_socket::ssl_retry_connect(), NULL ssl context?", 2);
        last_error = socket_connection_reset;
        return -1;
    }
    ERR_clear_error();
    const int result = SSL_connect(ssl);
    if (result > 0) {
        state = socket_state_connected;
        return 1;
    }
    const int error = SSL_get_error(ssl, result);
    // Only a negative result with WANT_READ or WANT_WRITE means the handshake needs more I/O; it
    // returns 0 so that callers retry.
    if (result < 0 && (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE))
        return 0;
    // The three failure kinds differ only in what is logged: a close_notify from the peer, a
    // failed call with OpenSSL's error queue, or a result of 0. All of them return -1 as a reset.
    if (error == SSL_ERROR_ZERO_RETURN) {
        log_network("Controlled ssl close in vorn_tcp_socket::ssl_retry_connect(), bailing.", 128);
    } else if (result < 0) {
        log_network("SSL connect failed in vorn_tcp_socket::ssl_retry_connect().", 128);
        log_openssl_error(256, log_module_network);
    } else {
        log_network("Warning in vorn_tcp_socket::ssl_retry_connect(), SSL connect failed due to "
                    "protocol issue.",
                    128);
    }
    ERR_clear_error();
    last_error = socket_connection_reset;
    return -1;
}

int vorn_tcp_socket::nonblocking_read(char* buffer, int size) {
    // Returns the bytes read, 0 when nothing is available yet, or -1 with the connection closed.
    // After -1, a last_error of 0 marks an orderly end of the stream and any other value a
    // failure.
    if (state != socket_state_connected) {
        last_error = socket_not_connected;
        return -1;
    }
    if (!buffer || size <= 0)
        return 0;

    if (use_ssl && ssl) {
        ERR_clear_error();
        // errno is cleared so that SSL_ERROR_SYSCALL with errno still 0 can be recognized: the
        // peer closed TCP without a TLS close, and this is treated like an orderly end.
        errno = 0;
        const int n = SSL_read(ssl, buffer, size);
        if (n > 0)
            return n;
        const int saved_errno = errno;
        const int error = SSL_get_error(ssl, n);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
            return 0;
        if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && saved_errno == 0)) {
            last_error = 0;
        } else {
            log_network("Unexpected ssl close in vorn_tcp_socket::nonblocking_read().", 256);
            log_openssl_error(256, log_module_network);
            last_error = socket_connection_reset;
        }
    } else {
        const int n = vorn_network_socket::read(descriptor, buffer, size);
        if (n > 0)
            return n;
        // A plain read of 0 is the end of the stream and leaves last_error 0. A retryable code
        // returns 0 and keeps the connection.
        if (n < 0 && socket_code_is_retry_later(n))
            return 0;
        last_error = n == 0 ? 0 : n;
    }
    drop_connection();
    return -1;
}

// Uses the same return convention as nonblocking_read. A plain send may store fewer bytes than
// length, and the count returned says how many.
int vorn_tcp_socket::nonblocking_write(const char* bytes, int length) {
    if (state != socket_state_connected) {
        last_error = socket_not_connected;
        return -1;
    }
    if (!bytes || length <= 0)
        return 0;

    if (use_ssl && ssl) {
        ERR_clear_error();
        errno = 0;
        const int n = SSL_write(ssl, bytes, length);
        if (n > 0)
            return n;
        const int saved_errno = errno;
        const int error = SSL_get_error(ssl, n);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
            return 0;
        if (error == SSL_ERROR_ZERO_RETURN) {
            log_network("Clean SSL shutdown in vorn_tcp_socket::nonblocking_write().", 256);
            last_error = 0;
        } else if (error == SSL_ERROR_SYSCALL && saved_errno == 0) {
            last_error = 0;
        } else {
            log_network("Unexpected ssl close in vorn_tcp_socket::nonblocking_write().", 256);
            log_openssl_error(256, log_module_network);
            last_error = socket_connection_reset;
        }
    } else {
        const int n = vorn_network_socket::write(descriptor, bytes, length);
        if (n >= 0)
            return n;
        if (socket_code_is_retry_later(n))
            return 0;
        last_error = n;
    }
    drop_connection();
    return -1;
}

int vorn_tcp_socket::read_with_timeout(char* buffer, int size, int milliseconds) {
    if (state != socket_state_connected) {
        last_error = socket_not_connected;
        return -1;
    }
    if (use_ssl && ssl) {
        // The TLS layer may already hold decrypted bytes that no wait on the descriptor would
        // announce.
        const int n = nonblocking_read(buffer, size);
        if (n != 0)
            return n;
    }
    // After the wait comes a single nonblocking_read, which can still return 0 when TLS received
    // only part of a record.
    socket_readiness seen = {};
    const int waited = vorn_network_socket::select(descriptor, true, false, milliseconds, &seen);
    // A time-out returns 0 and keeps the connection; only an error or urgent data closes it.
    if (waited == 0 || (waited < 0 && socket_code_is_retry_later(waited)))
        return 0;
    if (waited < 0 || seen.exception) {
        last_error = waited < 0 ? waited : socket_connection_reset;
        drop_connection();
        return -1;
    }
    return nonblocking_read(buffer, size);
}

int vorn_tcp_socket::write_with_timeout(const char* bytes, int length, int milliseconds) {
    if (state != socket_state_connected) {
        last_error = socket_not_connected;
        return -1;
    }
    socket_readiness seen = {};
    // Waits for room to send before a single nonblocking_write; unlike reading, nothing is checked
    // in the TLS layer first.
    const int waited = vorn_network_socket::select(descriptor, false, true, milliseconds, &seen);
    if (waited == 0 || (waited < 0 && socket_code_is_retry_later(waited)))
        return 0;
    if (waited < 0 || seen.exception) {
        last_error = waited < 0 ? waited : socket_connection_reset;
        drop_connection();
        return -1;
    }
    return nonblocking_write(bytes, length);
}

vorn_tcp_socket::peer_identity vorn_tcp_socket::peer_identity_of_server() const {
    // The identity is returned default-constructed unless a TLS connection is established and the
    // server presented a certificate.
    peer_identity id;
    if (!ssl || state != socket_state_connected)
        return id;
    X509* cert = SSL_get1_peer_certificate(ssl);
    if (!cert)
        return id;
    // verified reflects the chain verification result that OpenSSL recorded during the handshake.
    id.verified = SSL_get_verify_result(ssl) == X509_V_OK;
    unsigned char* der = nullptr;
    // The fingerprint covers the DER-encoded public key rather than the whole certificate, so it
    // stays the same when a certificate is reissued for the same key. i2d_PUBKEY allocates der
    // because der starts out null.
    const int length = i2d_PUBKEY(X509_get0_pubkey(cert), &der);
    if (length > 0) {
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(der, (size_t)length, digest);
        static const char hex[] = "0123456789abcdef";
        // Each of the 32 digest bytes becomes two lowercase hex digits, high nibble first, giving
        // 64 characters; for example, byte 0xa7 gives a then 7.
        for (unsigned char b : digest) {
            id.key_fingerprint += hex[b >> 4];
            id.key_fingerprint += hex[b & 15];
        }
    }
    // der came from i2d_PUBKEY's allocation, and cert from a get1 call that took a reference, so
    // both are released. The key from X509_get0_pubkey is borrowed and is not freed.
    OPENSSL_free(der);
    X509_free(cert);
    return id;
}

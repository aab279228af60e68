// vorn_tcp_socket: the client's IPv4 TCP endpoint, never blocking the caller for long, with
// optional TLS on top.
#pragma once

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <string>

// Connection states; tested as bit flags.
constexpr int socket_state_unconnected = 1;
constexpr int socket_state_connecting = 2;
constexpr int socket_state_tls_handshake = 4;
constexpr int socket_state_connected = 8;

// The longest a blocking TLS handshake may wait for the peer. A server that accepts the TCP
// connection and then never speaks TLS would otherwise hold the client forever; ten seconds is
// far beyond any real handshake, even to a busy server across an ocean.
constexpr int tls_handshake_timeout_ms = 10000;

class vorn_tcp_socket {
  public:
    vorn_tcp_socket();
    ~vorn_tcp_socket();
    vorn_tcp_socket(const vorn_tcp_socket&) = delete;
    vorn_tcp_socket& operator=(const vorn_tcp_socket&) = delete;

    // TLS can be switched on or off only while unconnected. enable_ssl returns 1 when TLS is on
    // afterwards, 0 in any other state; disable_ssl returns 1, or 0 in any other state.
    int enable_ssl();
    int disable_ssl();

    // address is a dotted quad or a host name (its first IPv4 address). Returns 1 when connected,
    // 0 while in progress, a negative code on failure (last error set, descriptor closed).
    int start_nonblocking_connect(const char* address, int port);
    // Starts a connect and waits up to milliseconds for TCP; a TLS handshake then runs in
    // blocking mode, bounded by the handshake time-out. Returns 1 connected, -1 failed.
    int connect_with_timeout(const char* address, int port, int milliseconds);

    // The state, after advancing a pending connect or handshake by whatever is possible now.
    int poll_state();

    // Bytes read (> 0), 0 when nothing is available now, -1 when the connection is gone (last
    // error 0 for a close by the peer, a code otherwise).
    int nonblocking_read(char* buffer, int size);
    // Bytes written (0: nothing could be written now), -1 when the connection is gone. After a 0
    // with TLS the next call must offer the same unsent bytes again (they may have moved). A TLS
    // write to a vanished peer can raise SIGPIPE, which the program ignores.
    int nonblocking_write(const char* bytes, int length);
    // Wait up to milliseconds (negative: without limit) for readiness, then read or write once.
    int read_with_timeout(char* buffer, int size, int milliseconds);
    int write_with_timeout(const char* bytes, int length, int milliseconds);

    // State 1 and the descriptor closed; the TLS handle stays until the next connect.
    void close_socket();

    // Connect steps, run by the operations above. ssl_try_connect starts TLS on a connected
    // descriptor (or finishes the connect without it); ssl_retry_connect advances a handshake.
    // Both return 1 done, 0 not yet, -1 failed.
    int ssl_try_connect(bool blocking);
    int ssl_retry_connect();

    int get_last_error() const { return last_error; }
    int get_state() const { return state; }
    int get_descriptor() const { return descriptor; }

    // The name the server is known by: sent in the handshake (not for an address) and checked
    // against its certificate. Set before connecting; empty sends none.
    void set_server_name(const std::string& name) { server_name = name; }
    // After a TLS handshake: whether the certificate verified against the trust store for the
    // server name, and the SHA-256 of the server's public key in lower-case hex ("" without one).
    struct peer_identity {
        bool verified = false;
        std::string key_fingerprint;
    };
    peer_identity peer_identity_of_server() const;

    // TCP keepalive on every connection this socket opens from now on: after idle_s seconds
    // without traffic the kernel sends a probe every interval_s seconds and drops the connection
    // after probes unanswered ones. 0 for idle_s leaves keepalive off (the default).
    void set_keepalive(int idle_s, int interval_s, int probes);

    // Replaces tls_handshake_timeout_ms for this socket (tests use a short bound).
    void set_tls_handshake_timeout(int milliseconds) { handshake_timeout_ms = milliseconds; }
    int tls_handshake_timeout() const { return handshake_timeout_ms; }
    // A caller that gives up on a connect (its deadline passed) says why.
    void set_last_error(int code) { last_error = code; }

  private:
    // Closes the descriptor (if open) and returns to the unconnected state.
    void drop_connection();
    // Switches keepalive on for the new descriptor when asked for.
    void apply_keepalive();
    // Runs the handshake on the blocking descriptor until done, failed or out of time.
    int blocking_handshake();

    SSL* ssl;
    bool use_ssl;
    int descriptor;
    sockaddr_in peer;
    int state;
    int last_error;
    int handshake_timeout_ms;
    int keepalive_idle_s = 0, keepalive_interval_s = 0, keepalive_probes = 0;
    std::string server_name;
};

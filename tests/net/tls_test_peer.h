// Loopback peers for the socket tests and benchmarks: a plain TCP listener and a one-connection
// TLS server thread, both on 127.0.0.1 on a port the kernel picks.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <openssl/ssl.h>
#include <string>
#include <thread>

// A port on 127.0.0.1 where nothing listens: bound for a moment, then released.
int unused_port();

// Milliseconds since a point of the steady clock.
inline long long elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 since)
        .count();
}

// A new server context with a throw-away self-signed RSA certificate (made once per process).
// max_version 0 allows every version; cipher_list null keeps the library's default.
SSL_CTX* new_test_server_context(int max_version = 0, const char* cipher_list = nullptr);

// A listening TCP socket on 127.0.0.1.
class loopback_listener {
  public:
    explicit loopback_listener(int backlog = 16);
    ~loopback_listener();
    loopback_listener(const loopback_listener&) = delete;
    loopback_listener& operator=(const loopback_listener&) = delete;

    int port() const { return bound_port; }
    // A connection waiting in the queue, within timeout_ms; -1 if none came.
    int accept_connection(int timeout_ms) const;

  private:
    int descriptor;
    int bound_port;
};

// The server's side of one accepted TLS connection (blocking descriptor).
class tls_peer_connection {
  public:
    tls_peer_connection(SSL* ssl, int descriptor) : ssl(ssl), descriptor(descriptor) {}
    // Reads until exactly count bytes came or the stream ended.
    std::string read_exact(int count);
    // Reads whatever comes until the peer closes or idle_ms pass without data.
    std::string read_until_idle(int idle_ms);
    bool write_all(const std::string& bytes);
    // Ways to end the connection: without a close_notify alert, with one, and with a TCP reset.
    void close_plain();
    void close_with_notify();
    void reset();
    bool is_open() const { return descriptor >= 0; }

    SSL* const ssl;

  private:
    int descriptor;
};

// Accepts one connection on its own thread, completes the handshake and runs script on it.
// Whatever the script leaves open is closed plainly afterwards.
class tls_test_server {
  public:
    using script = std::function<void(tls_peer_connection&)>;
    tls_test_server(SSL_CTX* context, script body);
    ~tls_test_server(); // waits for the thread
    tls_test_server(const tls_test_server&) = delete;
    tls_test_server& operator=(const tls_test_server&) = delete;

    int port() const { return listener.port(); }
    void join();
    // Set once the thread ended: the handshake result and the server name the client sent.
    bool handshake_succeeded() const { return handshake_ok; }
    bool client_sent_server_name() const { return saw_server_name; }

  private:
    void run(SSL_CTX* context, const script& body);

    loopback_listener listener;
    std::atomic<bool> handshake_ok{false};
    std::atomic<bool> saw_server_name{false};
    std::thread thread;
};

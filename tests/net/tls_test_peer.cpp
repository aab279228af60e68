// Loopback peers for the socket tests and benchmarks: a plain TCP listener and a one-connection
// TLS server thread, both on 127.0.0.1 on a port the kernel picks.
#include "tests/net/tls_test_peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <mutex>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A peer that stops talking must not hold a test for ever.
constexpr int peer_io_timeout_ms = 10000;
// How long run waits for a client to connect before it returns without a handshake.
constexpr int peer_accept_timeout_ms = 10000;
constexpr int certificate_key_bits = 2048;
// 24 * 60 * 60 = 86400 seconds, so each certificate is valid for one day from when it is made.
constexpr long certificate_lifetime_seconds = 24L * 60 * 60;

struct test_identity {
    EVP_PKEY* key;
    X509* certificate;
};

// Builds a self-signed certificate: the subject name CN=localhost is also set as the issuer, and
// the certificate is signed with its own RSA key using SHA-256.
test_identity make_identity() {
    test_identity id = {EVP_RSA_gen(certificate_key_bits), X509_new()};
    // The version field counts from zero, so the value 2 marks an X.509 v3 certificate.
    X509_set_version(id.certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(id.certificate), 1);
    // notBefore is the current time and notAfter is the current time plus the lifetime.
    X509_gmtime_adj(X509_getm_notBefore(id.certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(id.certificate), certificate_lifetime_seconds);
    X509_set_pubkey(id.certificate, id.key);
    X509_NAME* name = X509_get_subject_name(id.certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char*)"localhost", -1, -1,
                               0);
    X509_set_issuer_name(id.certificate, name);
    X509_sign(id.certificate, id.key, EVP_sha256());
    return id;
}

// The function-local static is built on the first call, and C++11 makes that initialization
// thread-safe; every context then shares the same key and certificate.
const test_identity& identity() {
    static const test_identity id = make_identity();
    return id;
}

void set_io_timeout(int descriptor, int ms) {
    // Splits milliseconds into seconds and microseconds: 10000 gives {10, 0}, and 1500 gives {1,
    // 500000}.
    timeval limit = {ms / 1000, (ms % 1000) * 1000};
    setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

} // namespace

// Binding to port 0 lets the kernel pick a port, and getsockname reads it back before the socket
// is closed, so nothing is listening there when this returns.
int unused_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, (sockaddr*)&address, sizeof address);
    getsockname(fd, (sockaddr*)&address, &length);
    close(fd);
    return ntohs(address.sin_port);
}

SSL_CTX* new_test_server_context(int max_version, const char* cipher_list) {
    static std::once_flag init;
    // call_once runs the library setup a single time, even when servers on several threads create
    // contexts.
    std::call_once(init, [] { OPENSSL_init_ssl(0, nullptr); });
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx, identity().certificate);
    SSL_CTX_use_PrivateKey(ctx, identity().key);
    // 0 leaves the context's default upper protocol limit in place.
    if (max_version)
        SSL_CTX_set_max_proto_version(ctx, max_version);
    if (cipher_list)
        SSL_CTX_set_cipher_list(ctx, cipher_list);
    return ctx;
}

// bound_port stays 0 if socket, bind, listen or getsockname fails, so a port() of 0 means the
// listener is not usable.
loopback_listener::loopback_listener(int backlog) : descriptor(-1), bound_port(0) {
    descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (descriptor < 0 || bind(descriptor, (sockaddr*)&address, sizeof address) != 0 ||
        listen(descriptor, backlog) != 0 ||
        getsockname(descriptor, (sockaddr*)&address, &length) != 0)
        return;
    bound_port = ntohs(address.sin_port);
}

loopback_listener::~loopback_listener() {
    if (descriptor >= 0)
        close(descriptor);
}

int loopback_listener::accept_connection(int timeout_ms) const {
    pollfd entry = {descriptor, POLLIN, 0};
    // accept4 is reached only when poll reports the socket readable within timeout_ms; a timeout
    // or a poll error returns -1 without blocking.
    if (poll(&entry, 1, timeout_ms) != 1)
        return -1;
    return accept4(descriptor, nullptr, nullptr, SOCK_CLOEXEC);
}

std::string tls_peer_connection::read_exact(int count) {
    std::string bytes;
    char buffer[4096];
    // Each pass asks for the smaller of the bytes still missing and the buffer size: for a count
    // of 5000, that is 4096 and then 904. An error, a close or a timeout stops the loop early, so
    // the result can be shorter than count.
    while ((int)bytes.size() < count) {
        int want = count - (int)bytes.size();
        const int n = SSL_read(ssl, buffer, want < (int)sizeof buffer ? want : (int)sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, (size_t)n);
    }
    return bytes;
}

std::string tls_peer_connection::read_until_idle(int idle_ms) {
    // The shorter receive timeout makes SSL_read fail after idle_ms without data, which is what
    // ends the loop. The normal timeout is set back afterwards.
    set_io_timeout(descriptor, idle_ms);
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const int n = SSL_read(ssl, buffer, (int)sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, (size_t)n);
    }
    set_io_timeout(descriptor, peer_io_timeout_ms);
    return bytes;
}

bool tls_peer_connection::write_all(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // SSL_write can take fewer bytes than asked, so the offset moves forward by n until
        // everything is written.
        const int n = SSL_write(ssl, bytes.data() + done, (int)(bytes.size() - done));
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

void tls_peer_connection::close_plain() {
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

void tls_peer_connection::close_with_notify() {
    // The close_notify alert is sent only while the descriptor is still open.
    if (descriptor >= 0)
        SSL_shutdown(ssl);
    close_plain();
}

void tls_peer_connection::reset() {
    if (descriptor >= 0) {
        // Lingering for zero seconds makes close() abort the connection with a reset.
        linger abort_on_close = {1, 0};
        setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    }
    close_plain();
}

tls_test_server::tls_test_server(SSL_CTX* context, script body) {
    // The thread captures this, so the server must outlive it; the destructor joins the thread.
    thread = std::thread([this, context, body] { run(context, body); });
}

tls_test_server::~tls_test_server() {
    join();
}

void tls_test_server::join() {
    if (thread.joinable())
        thread.join();
}

void tls_test_server::run(SSL_CTX* context, const script& body) {
    const int descriptor = listener.accept_connection(peer_accept_timeout_ms);
    if (descriptor < 0)
        return;
    set_io_timeout(descriptor, peer_io_timeout_ms);
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, descriptor);
    tls_peer_connection connection(ssl, descriptor);
    if (SSL_accept(ssl) == 1) {
        // Both flags are atomics set before the script runs, so the test thread can read them
        // after join.
        saw_server_name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name) != nullptr;
        handshake_ok = true;
        body(connection);
    }
    // This does nothing if the script has already closed the connection.
    connection.close_plain();
    SSL_free(ssl);
    // Empties this thread's OpenSSL error queue so errors from this session do not carry over.
    ERR_clear_error();
}

// Tests of vorn_tcp_socket with TLS against an in-process server and openssl s_server, and of the
// temporary Diffie-Hellman groups.
#include "net/ssl_context.h"
#include "net/vorn_tcp_socket.h"

#include "tests/net/tls_test_peer.h"
#include "tests/support/log_capture.h"
#include "tests/support/process.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/dh.h>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Reads until count bytes came, the connection ended or two seconds passed.
std::string read_some(vorn_tcp_socket& socket, size_t count) {
    std::string bytes;
    char buffer[4096];
    const auto start = steady_clock::now();
    while (bytes.size() < count && elapsed_ms(start) < 2000) {
        // Each read waits at most 200 ms, so a 0 from a quiet connection just loops again, while a
        // negative result ends the loop at once.
        const int n = socket.read_with_timeout(buffer, sizeof buffer, 200);
        if (n < 0)
            break;
        bytes.append(buffer, (size_t)n);
    }
    return bytes;
}

// The socket's verdict on the connection: the first non-zero read result within two seconds.
int read_until_closed(vorn_tcp_socket& socket) {
    char buffer[4096];
    const auto start = steady_clock::now();
    // Stays in the loop while reads return 0 or more. Callers expect it to leave with -1, the
    // closed connection, well before two seconds pass.
    int n = 0;
    while ((n = socket.read_with_timeout(buffer, sizeof buffer, 200)) >= 0 &&
           elapsed_ms(start) < 2000) {
    }
    return n;
}

// The OpenSSL error line that follows a TLS failure message.
const std::regex openssl_error_line("error:[0-9A-F]{8}:[^\n]* - err code -?[0-9]+\\.\n");

class TlsSocket : public ::testing::Test {
  protected:
    // Runs once before the whole suite. If TLS cannot be initialised, the assert stops every test
    // here.
    static void SetUpTestSuite() {
        ASSERT_TRUE(init_ssl());
        // As the program does: a write to a vanished TLS peer reports an error instead.
        signal(SIGPIPE, SIG_IGN);
    }
    // Each test gets a fresh server context and frees it afterwards, so settings one test changes
    // do not carry over to the next.
    void SetUp() override { server_context = new_test_server_context(); }
    void TearDown() override { SSL_CTX_free(server_context); }

    SSL_CTX* server_context = nullptr;
};

} // namespace

// Runs the same exchange twice: once with the server ending with a TLS close notify, and once
// closing only the TCP connection. Both must end the client's reads as a clean close with error 0.
TEST_F(TlsSocket, HandshakeExchangeAndPeerCloseWithOrWithoutNotify) {
    const std::string greeting = "_Kestrel 4f2a9c 1.095-gtk-rc4\n";
    const std::string banner = "\xff\xfb\x01Welcome to the vale.\r\n";
    for (const bool notify : {false, true}) {
        SCOPED_TRACE(notify ? "close_notify" : "plain close");
        std::string received;
        // The callback reads exactly the greeting's length, answers with the banner, then closes
        // in the chosen way.
        tls_test_server server(server_context, [&](tls_peer_connection& peer) {
            received = peer.read_exact((int)greeting.size());
            peer.write_all(banner);
            if (notify)
                peer.close_with_notify();
            else
                peer.close_plain();
        });
        vorn_tcp_socket socket;
        socket.enable_ssl();
        ASSERT_EQ(socket.connect_with_timeout("127.0.0.1", server.port(), 2000), 1);
        EXPECT_EQ(socket.get_state(), 8);

        char buffer[64];
        EXPECT_EQ(socket.nonblocking_read(buffer, sizeof buffer), 0); // nothing sent yet
        EXPECT_EQ(socket.get_state(), 8);
        EXPECT_EQ(socket.write_with_timeout(greeting.data(), (int)greeting.size(), 1000),
                  (int)greeting.size());
        EXPECT_EQ(read_some(socket, banner.size()), banner);

        const int fd = socket.get_descriptor();
        // Both kinds of close end the reads with -1 and error 0. The socket closes its own
        // descriptor, which the fcntl check confirms.
        EXPECT_EQ(read_until_closed(socket), -1);
        EXPECT_EQ(socket.get_last_error(), 0);
        EXPECT_EQ(socket.get_state(), 1);
        EXPECT_EQ(socket.get_descriptor(), -1);
        EXPECT_EQ(fcntl(fd, F_GETFD), -1);
        // Joined before received is checked, because the server callback is what fills it.
        server.join();
        EXPECT_EQ(received, greeting);
        EXPECT_TRUE(server.handshake_succeeded());
        // The client connected by numeric address, and the server saw no server name in its
        // handshake.
        EXPECT_FALSE(server.client_sent_server_name());
    }
}

TEST_F(TlsSocket, ResetByPeerIsAnErrorWithResetCode) {
    // The server resets the connection straight after the handshake.
    tls_test_server server(server_context, [](tls_peer_connection& peer) { peer.reset(); });
    vorn_tcp_socket socket;
    socket.enable_ssl();
    ASSERT_EQ(socket.connect_with_timeout("127.0.0.1", server.port(), 2000), 1);
    // Joining first guarantees the reset has happened before the client starts reading.
    server.join();
    log_capture log(3);
    EXPECT_EQ(read_until_closed(socket), -1);
    EXPECT_EQ(socket.get_last_error(), -21);
    EXPECT_EQ(socket.get_state(), 1);
    EXPECT_EQ(socket.get_descriptor(), -1);
    const std::string text = log.text();
    // The log must start with this line and continue with exactly one OpenSSL error line.
    const std::string first = "Unexpected ssl close in vorn_tcp_socket::nonblocking_read().\n";
    ASSERT_EQ(text.substr(0, first.size()), first);
    EXPECT_TRUE(std::regex_match(text.substr(first.size()), openssl_error_line)) << text;
}

// The listener completes TCP connections at the kernel level but never speaks TLS, so only the
// handshake limit can end the connect.
TEST_F(TlsSocket, SilentPeerEndsHandshakeWithTimeout) {
    // The kernel completes the TCP connection; nobody ever answers the handshake.
    loopback_listener listener;
    log_capture log(1);
    vorn_tcp_socket socket;
    socket.enable_ssl();
    // The handshake limit of 400 ms is shorter than the 2000 ms connect limit, so it is what ends
    // the call, and the log reports the 400.
    socket.set_tls_handshake_timeout(400);
    const auto start = steady_clock::now();
    EXPECT_EQ(socket.connect_with_timeout("127.0.0.1", listener.port(), 2000), -1);
    const long long took = elapsed_ms(start);
    EXPECT_EQ(socket.get_last_error(), -41);
    EXPECT_EQ(socket.get_state(), 1);
    EXPECT_EQ(socket.get_descriptor(), -1);
    // The lower bound of 350 leaves some slack below the 400 ms limit, and the upper bound stays
    // far under the connect limit.
    EXPECT_GE(took, 350);
    EXPECT_LT(took, 3000);
    EXPECT_EQ(
        log.text(),
        "Error in vorn_tcp_socket::ssl_try_connect(), TLS handshake timed out after 400 ms.\n");
}

// A peer that answers in plain text fails the handshake with -21 and an OpenSSL error line. A peer
// that just ends the stream also fails with -21 but logs only a controlled close.
TEST_F(TlsSocket, PeerThatIsNotTlsFailsTheHandshake) {
    struct row {
        const char* reply; // null: close at once
        const char* logged;
        bool with_openssl_text;
    };
    const row rows[] = {
        {"HTTP/1.0 400 Bad Request\r\n\r\n",
         "SSL connect failed in vorn_tcp_socket::ssl_retry_connect().\n", true},
        // An end of stream, even in the middle of the handshake, counts as a close.
        {nullptr, "Controlled ssl close in vorn_tcp_socket::ssl_retry_connect(), bailing.\n",
         false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.reply ? r.reply : "(close)");
        loopback_listener listener;
        // The peer accepts, reads whatever client hello arrives, optionally answers, then shuts
        // its sending side and holds the descriptor for another 200 ms before closing.
        std::thread peer([&] {
            const int fd = listener.accept_connection(5000);
            if (fd < 0)
                return;
            char hello[512];
            (void)!read(fd, hello, sizeof hello);
            if (r.reply)
                (void)!write(fd, r.reply, strlen(r.reply));
            shutdown(fd, SHUT_WR);
            usleep(200000);
            close(fd);
        });
        log_capture log(3);
        vorn_tcp_socket socket;
        socket.enable_ssl();
        EXPECT_EQ(socket.connect_with_timeout("127.0.0.1", listener.port(), 2000), -1);
        EXPECT_EQ(socket.get_last_error(), -21);
        EXPECT_EQ(socket.get_state(), 1);
        EXPECT_EQ(socket.get_descriptor(), -1);
        peer.join();
        const std::string text = log.text();
        const std::string first = r.logged;
        // ASSERT rather than EXPECT, so the checks below never run on a log that lacks the
        // expected first line.
        ASSERT_EQ(text.substr(0, first.size()), first) << text;
        if (r.with_openssl_text)
            EXPECT_TRUE(std::regex_match(text.substr(first.size()), openssl_error_line)) << text;
        else
            EXPECT_EQ(text, first);
    }
}

// Start returns 0 and the state is 2 or 4. poll_state is then called every half millisecond until
// it reports 8, or 1 on failure, for at most two seconds.
TEST_F(TlsSocket, PolledConnectRunsTheHandshakeStepByStep) {
    std::string received;
    tls_test_server server(server_context, [&](tls_peer_connection& peer) {
        received = peer.read_exact(5);
        peer.write_all("pong\n");
    });
    vorn_tcp_socket socket;
    socket.enable_ssl();
    ASSERT_EQ(socket.start_nonblocking_connect("127.0.0.1", server.port()), 0);
    // The handshake cannot be finished yet: it needs the server's answer, which only polling
    // collects. How many polls it takes depends on timing.
    const int first_state = socket.get_state();
    EXPECT_TRUE(first_state == 2 || first_state == 4) << first_state;
    const auto start = steady_clock::now();
    int state = 0;
    while ((state = socket.poll_state()) != 8 && state != 1 && elapsed_ms(start) < 2000)
        usleep(500);
    ASSERT_EQ(state, 8);
    EXPECT_EQ(socket.write_with_timeout("ping\n", 5, 1000), 5);
    EXPECT_EQ(read_some(socket, 5), "pong\n");
    server.join();
    EXPECT_EQ(received, "ping\n");
    socket.close_socket();
}

TEST_F(TlsSocket, PartialWritesAndRetryFromAMovedBuffer) {
    // Holds the server back until the client's writes have filled the buffers.
    std::atomic<bool> drain{false};
    std::string received;
    tls_test_server server(server_context, [&](tls_peer_connection& peer) {
        while (!drain)
            usleep(1000);
        received = peer.read_until_idle(300);
    });
    vorn_tcp_socket socket;
    socket.enable_ssl();
    ASSERT_EQ(socket.connect_with_timeout("127.0.0.1", server.port(), 2000), 1);
    const int small = 8192;
    // An 8 KiB send buffer makes the kernel stop taking data soon.
    setsockopt(socket.get_descriptor(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

    std::vector<char> stream(8 << 20);
    // The pattern varies with position, so lost, repeated or reordered bytes would fail the final
    // comparison.
    for (size_t i = 0; i < stream.size(); i++)
        stream[i] = (char)(i * 131 + i / 4099);
    const int chunk = 256 * 1024;
    size_t sent = 0;
    const int first = socket.nonblocking_write(stream.data(), chunk);
    EXPECT_GT(first, 0);
    EXPECT_LT(first, chunk); // only what fitted
    sent += (size_t)first;
    int n = 0;
    // Writes 256 KiB at a time until a write takes nothing. ASSERT_EQ(n, 0) then confirms that the
    // buffers filled before the 8 MiB ran out.
    while (sent + chunk <= stream.size() &&
           (n = socket.nonblocking_write(&stream[sent], chunk)) > 0)
        sent += (size_t)n;
    ASSERT_EQ(n, 0);
    EXPECT_EQ(socket.get_state(), 8);

    // The caller keeps the unsent bytes but may have moved them; the retry must carry on.
    std::vector<char> moved(stream.begin() + (long)sent, stream.begin() + (long)sent + chunk);
    drain = true;
    const auto start = steady_clock::now();
    // The retry resumes at stream[sent] but from the copy in moved, which sits at another address;
    // OpenSSL by default rejects a retried write from a different buffer. Each try waits 200 ms
    // and is repeated while it returns 0, for up to five seconds, while the server drains.
    while ((n = socket.write_with_timeout(moved.data(), chunk, 200)) == 0 &&
           elapsed_ms(start) < 5000) {
    }
    ASSERT_GT(n, 0);
    sent += (size_t)n;
    server.join(); // it stops reading once nothing more comes
    socket.close_socket();
    // Every byte the writes counted has arrived, in order, matching the start of the stream.
    ASSERT_EQ(received.size(), sent);
    EXPECT_TRUE(std::equal(received.begin(), received.end(), stream.begin()));
}

TEST_F(TlsSocket, TalksToOpensslServer) {
    test_support::temp_dir dir;
    const std::string cert = dir.path() + "/cert.pem", key = dir.path() + "/key.pem";
    const std::vector<std::string> env = test_support::environment_with({});
    // Output from both openssl commands goes to /dev/null.
    const int quiet = open("/dev/null", O_WRONLY);
    const pid_t maker =
        test_support::spawn({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj",
                             "/CN=localhost", "-days", "1", "-keyout", key, "-out", cert},
                            env, "", quiet, quiet);
    // Certificate generation can be slow, so it gets up to a minute.
    const int made = test_support::wait_exit(maker, 60000);
    // Closes the descriptor here because a failing assert returns from the test before the later
    // close.
    if (made != 0)
        close(quiet);
    ASSERT_EQ(made, 0);

    const int port = unused_port();
    // -www answers a GET with an HTTP page, and -naccept 1 makes the server exit after one
    // connection.
    const pid_t server =
        test_support::spawn({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port),
                             "-cert", cert, "-key", key, "-www", "-naccept", "1"},
                            env, "", quiet, quiet);
    close(quiet);
    ASSERT_GT(server, 0);

    vorn_tcp_socket socket;
    socket.enable_ssl();
    const auto start = steady_clock::now();
    int connected = -1;
    // A refused attempt is retried after 50 ms, for up to ten seconds in all.
    while ((connected = socket.connect_with_timeout("127.0.0.1", port, 1000)) != 1 &&
           elapsed_ms(start) < 10000)
        usleep(50000); // until the server listens
    ASSERT_EQ(connected, 1);

    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    EXPECT_EQ(socket.write_with_timeout(request.data(), (int)request.size(), 1000),
              (int)request.size());
    std::string response;
    char buffer[4096];
    int n = 0;
    const auto reading = steady_clock::now();
    // Reads until the server closes after sending its page. That close shows as -1 with error 0.
    while ((n = socket.read_with_timeout(buffer, sizeof buffer, 500)) >= 0 &&
           elapsed_ms(reading) < 5000)
        response.append(buffer, (size_t)n);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(socket.get_last_error(), 0);
    const std::string head = "HTTP/1.0 200 ok\r\nContent-type: text/html\r\n\r\n";
    EXPECT_EQ(response.substr(0, head.size()), head);
    // If wait_exit reports -1, the server has not exited within five seconds and is stopped.
    if (test_support::wait_exit(server, 5000) == -1)
        test_support::stop_process(server);
}

TEST(TlsDhGroups, WarnsAboutShortAndUnsupportedLengthsAndCachesGroups) {
    log_capture log(1);
    // The arguments are no SSL object, an export flag, and a key length in bits.
    DH* first = get_tmp_dh_callback(nullptr, 0, 1024);
    ASSERT_NE(first, nullptr);
    // A second request returns the same pointer, because groups are cached per length; 1024 causes
    // no warning.
    EXPECT_EQ(get_tmp_dh_callback(nullptr, 0, 1024), first);
    EXPECT_EQ(log.text(), "");

    // 512 is still served but warned about as short. 1000 and 99 are both short and unsupported,
    // so they log two warnings and get null. 8192 is unsupported only.
    EXPECT_NE(get_tmp_dh_callback(nullptr, 1, 512), nullptr);
    EXPECT_EQ(get_tmp_dh_callback(nullptr, 0, 1000), nullptr);
    EXPECT_EQ(get_tmp_dh_callback(nullptr, 1, 99), nullptr);
    EXPECT_EQ(get_tmp_dh_callback(nullptr, 0, 8192), nullptr);
    // Key lengths are padded to four characters in the messages.
    EXPECT_EQ(log.text(),
              "Warning in get_tmp_dh_callback(), requested short key length  512, export 1.\n"
              "Warning in get_tmp_dh_callback(), requested short key length 1000, export 0.\n"
              "Warning in get_tmp_dh_callback(), unsupported key length 1000, export 0.\n"
              "Warning in get_tmp_dh_callback(), requested short key length   99, export 1.\n"
              "Warning in get_tmp_dh_callback(), unsupported key length   99, export 1.\n"
              "Warning in get_tmp_dh_callback(), unsupported key length 8192, export 0.\n");
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

TEST(TlsDhGroups, GroupsHaveTheirSizeAndGeneratorTwo) {
    // Every supported length yields a group of exactly that many bits, with generator 2.
    for (int bits : {512, 768, 1024, 1536, 2048, 3072, 4096}) {
        DH* dh = get_tmp_dh_callback(nullptr, 0, bits);
        ASSERT_NE(dh, nullptr) << bits;
        EXPECT_EQ(DH_bits(dh), bits);
        EXPECT_TRUE(BN_is_word(DH_get0_g(dh), 2)) << bits;
    }
    // The one group not taken from the library is checked to be a safe prime.
    int problems = -1;
    // DH_check returns 1 when the check could run, and leaves problems at zero for a valid group.
    ASSERT_EQ(DH_check(get_tmp_dh_callback(nullptr, 0, 512), &problems), 1);
    EXPECT_EQ(problems, 0);
}

TEST_F(TlsSocket, ServerHandshakesCanUseTheCachedGroups) {
    // The library asks for a 1024-bit group, which the system's default security level refuses
    // on both sides; this test is about the groups, so both sides accept them here.
    SSL_CTX* dhe_only = new_test_server_context(TLS1_2_VERSION, "DHE-RSA-AES256-GCM-SHA384");
    SSL_CTX_set_security_level(dhe_only, 1);
    SSL_CTX_set_tmp_dh_callback(dhe_only, get_tmp_dh_callback);
    // Saves the shared client context's level; it is lowered here and restored after both rounds.
    const int client_level = SSL_CTX_get_security_level(ssl_context());
    SSL_CTX_set_security_level(ssl_context(), 1);
    log_capture log(1);
    // Twice: the second handshake gets the cached group, which must have survived the first.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        std::string cipher;
        tls_test_server server(dhe_only, [&](tls_peer_connection& peer) {
            // Records the cipher the server actually negotiated.
            cipher = SSL_CIPHER_get_name(SSL_get_current_cipher(peer.ssl));
            peer.write_all("ok");
        });
        vorn_tcp_socket socket;
        socket.enable_ssl();
        EXPECT_EQ(socket.connect_with_timeout("127.0.0.1", server.port(), 2000), 1);
        EXPECT_EQ(read_some(socket, 2), "ok");
        server.join();
        socket.close_socket();
        EXPECT_EQ(cipher, "DHE-RSA-AES256-GCM-SHA384");
    }
    SSL_CTX_set_security_level(ssl_context(), client_level);
    // Neither handshake logged anything.
    EXPECT_EQ(log.text(), "");
    // Freed here, since the fixture frees only its own server_context.
    SSL_CTX_free(dhe_only);
}

#pragma GCC diagnostic pop

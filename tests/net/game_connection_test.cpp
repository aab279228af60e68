// The game connection against loopback TLS peers: greeting, both directions, every ending.
#include "net/game_connection.h"
#include "net/outgoing_buffer.h"
#include "net/ssl_context.h"
#include "net/vorn_tcp_socket.h"
#include "tests/net/tls_test_peer.h"
#include "tests/support/process.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class recorder : public game_connection::listener {
  public:
    void connecting() override { events += "connecting;"; }
    void connected() override { events += "connected;"; }
    void received(const char* data, int length) override { text.append(data, (size_t)length); }
    void closed(const char* message, close_reason why) override {
        static const char* const names[] = {"requested", "connect_failed", "key_refused", "lost"};
        events += std::string("closed(") + names[(int)why] + "):" + message + ";";
    }
    std::string events, text;
};

class GameConnection : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(init_ssl()); }
    void SetUp() override {
        game_outgoing.clear();
        server_context = new_test_server_context();
    }
    // Every connection of a test keeps its trusted keys in the test's own directory.
    std::unique_ptr<game_connection> make(const char* host, int port) {
        auto c = std::make_unique<game_connection>(r, host, port);
        c->set_key_file(keys.path() + "/server_keys");
        return c;
    }
    test_support::temp_dir keys;
    void TearDown() override { SSL_CTX_free(server_context); }

    // Ticks every 20 ms until done() or about timeout_ms.
    template <typename F> void tick_until(game_connection& c, F done, int timeout_ms = 5000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done() && std::chrono::steady_clock::now() < end) {
            c.poll("id");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    recorder r;
    SSL_CTX* server_context = nullptr;
};

const std::string greeting = std::string("_Kestrel id ") + client_version + "\n";

// Waits until an s_server's log of received bytes holds text.
template <class server> bool wait_for_text(const server& s, const std::string& text) {
    for (int i = 0; i < 100; i++) {
        if (s.bytes_received().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST_F(GameConnection, GreetsFirstTalksBothWaysAndReportsTheServersClose) {
    std::string first, line;
    tls_test_server server(server_context, [&](tls_peer_connection& peer) {
        first = peer.read_exact((int)greeting.size());
        peer.write_all("Welcome to Mire Vale\r\n");
        line = peer.read_exact(5);
        peer.close_plain(); // no close_notify: still a clean close
    });
    auto c_owner = make("127.0.0.1", server.port());
    game_connection& c = *c_owner;
    // The first tick connects by itself, to the default port.
    tick_until(c, [&] { return r.text.find("Welcome") != std::string::npos; });
    EXPECT_EQ(r.events, "connecting;connected;");
    EXPECT_EQ(r.text, "Welcome to Mire Vale\r\n");
    send_to_server("look");
    tick_until(c, [&] { return r.events.find("closed") != std::string::npos; });
    server.join();
    EXPECT_EQ(first, greeting);
    EXPECT_EQ(line, "look\n");
    EXPECT_EQ(r.events, "connecting;connected;closed(lost):Connection closed by server.;");
    EXPECT_FALSE(c.is_connected());
    EXPECT_EQ(game_outgoing.count, 0);
}

// Between polls the connection says whether the next one has work, and what to watch until then:
// the first poll and the connect have work; a connection with nothing to do has none and is
// watched for reading, the server's bytes making its descriptor readable; queued bytes are work
// (and watched for writing) until written; a closed connection has nothing.
TEST_F(GameConnection, SaysWhetherItsPollHasWorkAndWhatToWatch) {
    std::atomic<bool> speak{false};
    tls_test_server server(server_context, [&](tls_peer_connection& peer) {
        peer.read_exact((int)greeting.size());
        while (!speak.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        peer.write_all("Hello\n");
        peer.read_exact(5);
    });
    auto c_owner = make("127.0.0.1", server.port());
    game_connection& c = *c_owner;
    EXPECT_TRUE(c.poll_has_work()) << "the first poll connects";
    EXPECT_EQ(c.watch_descriptor(), -1);
    c.connect(0, "id");
    tick_until(
        c, [&] { return !c.poll_has_work(); }, 15000);
    ASSERT_TRUE(c.is_connected()) << r.events;
    EXPECT_EQ(game_outgoing.count, 0) << "the greeting was not written";
    const int descriptor = c.watch_descriptor();
    ASSERT_GE(descriptor, 0);
    EXPECT_FALSE(c.wants_write());

    speak = true;
    // Each time the descriptor turns readable a poll takes what came (TLS records of the
    // server's own may come before its bytes), until the bytes are in.
    for (int i = 0; i < 10 && r.text.empty(); i++) {
        pollfd readable{descriptor, POLLIN, 0};
        ASSERT_EQ(poll(&readable, 1, 5000), 1) << "the server's bytes did not make it readable";
        EXPECT_FALSE(c.poll_has_work()) << "the watch, not the poll, learns of bytes";
        c.poll("id");
    }
    EXPECT_EQ(r.text, "Hello\n");
    // The poll after one that read comes a tick later, and then finds nothing.
    EXPECT_TRUE(c.poll_has_work());
    c.poll("id");
    EXPECT_FALSE(c.poll_has_work());

    send_to_server("look");
    EXPECT_TRUE(c.poll_has_work());
    EXPECT_TRUE(c.wants_write());
    c.poll("id");
    EXPECT_EQ(game_outgoing.count, 0);
    EXPECT_FALSE(c.poll_has_work());
    EXPECT_FALSE(c.wants_write());

    server.join();
    c.close("bye");
    EXPECT_FALSE(c.poll_has_work());
    EXPECT_EQ(c.watch_descriptor(), -1);
}

// A listener that spends a fixed time on every chunk, as a slow window would.
class slow_recorder : public recorder {
  public:
    explicit slow_recorder(int chunk_cost_ms) : cost(chunk_cost_ms) {}
    void received(const char* data, int length) override {
        recorder::received(data, length);
        chunks++;
        if (cost > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(cost));
    }
    bool others_waiting() override { return others_wait; }
    int cost;
    int chunks = 0;
    bool others_wait = false;
};

// Numbered lines, so that a lost, doubled or reordered piece shows.
std::string numbered_flood(size_t bytes) {
    std::string flood;
    for (int line = 0; flood.size() < bytes; line++)
        flood += "line " + std::to_string(line) + " of the flood\n";
    return flood;
}

// A tick reads by time, not by bytes: a quick window takes a large share of a waiting flood in
// one tick, a slow one stops after the time budget, and one whose loop has other events waiting
// makes way for them soon; either way everything arrives, in order.
TEST_F(GameConnection, EachTickReadsAFloodForABoundedTime) {
    struct read_case {
        const char* what;
        int chunk_cost_ms;
        size_t flood_bytes;
        bool others_wait;
    };
    const read_case cases[] = {
        {"quick window", 0, 8u << 20, false},
        {"slow window", 2, 40 * game_read_chunk, false},
        {"other events waiting", 1, 40 * game_read_chunk, true},
    };
    for (const read_case& rc : cases) {
        SCOPED_TRACE(rc.what);
        game_outgoing.clear();
        slow_recorder slow(rc.chunk_cost_ms);
        slow.others_wait = rc.others_wait;
        const std::string flood = numbered_flood(rc.flood_bytes);
        tls_test_server server(server_context, [&](tls_peer_connection& peer) {
            peer.read_exact((int)greeting.size());
            peer.write_all(flood);
            peer.read_exact(4); // "bye\n" once the client has everything
        });
        game_connection c(slow, "127.0.0.1", server.port());
        c.set_key_file(keys.path() + "/server_keys");
        tick_until(c, [&] { return slow.events == "connecting;connected;"; });
        size_t most_bytes = 0;
        int most_chunks = 0, more_to_come = 0;
        tick_until(
            c,
            [&] {
                const size_t before = slow.text.size();
                const int chunks_before = slow.chunks;
                c.poll("id");
                most_bytes = std::max(most_bytes, slow.text.size() - before);
                most_chunks = std::max(most_chunks, slow.chunks - chunks_before);
                more_to_come += c.poll_has_work();
                return slow.text.size() >= flood.size();
            },
            60000);
        // A poll that read says the next one has work; once one has found nothing more to
        // read, none has.
        EXPECT_GT(more_to_come, 0);
        c.poll("id");
        EXPECT_FALSE(c.poll_has_work());
        send_to_server("bye");
        tick_until(c, [&] { return game_outgoing.count == 0; });
        server.join();
        EXPECT_TRUE(slow.text == flood) << "the flood arrived changed";
        EXPECT_EQ(slow.events, "connecting;connected;");
        if (rc.others_wait) {
            // The read looks at the loop once a look is due, and stops there.
            EXPECT_LE(most_chunks, game_read_yield_check_ms / rc.chunk_cost_ms + 1);
            EXPECT_GT(most_chunks, 0);
        } else if (rc.chunk_cost_ms > 0) {
            // Each chunk takes at least its cost, and the tick stops once the budget is spent.
            EXPECT_LE(most_chunks, game_read_budget_ms / rc.chunk_cost_ms);
            EXPECT_GT(most_chunks, 0);
        } else {
            // Decrypting and storing a chunk takes microseconds: with megabytes waiting in the
            // socket, a tick is limited by its time only, far beyond any small byte count.
            EXPECT_GE(most_bytes, size_t(1) << 20);
        }
    }
}

TEST_F(GameConnection, ResetByThePeerIsALostConnection) {
    tls_test_server server(server_context, [&](tls_peer_connection& peer) {
        peer.read_exact((int)greeting.size());
        peer.reset();
    });
    auto c_owner = make("127.0.0.1", server.port());
    game_connection& c = *c_owner;
    tick_until(c, [&] { return r.events.find("closed") != std::string::npos; });
    EXPECT_EQ(r.events, "connecting;connected;closed(lost):Connection to server lost.;");
}

// The game socket probes an idle peer from connect on (30 s idle, then every 5 s, 5 probes), so a
// server that vanished is found within about a minute though nothing is sent.
TEST_F(GameConnection, GameSocketKeepsAliveFromConnectOn) {
    loopback_listener listener;
    auto c = make("127.0.0.1", listener.port());
    c->connect(0, "id");
    const int fd = c->socket().get_descriptor();
    ASSERT_GE(fd, 0) << r.events;
    const auto option = [fd](int level, int name) {
        int value = -1;
        socklen_t size = sizeof value;
        EXPECT_EQ(getsockopt(fd, level, name, &value, &size), 0);
        return value;
    };
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), 30);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), 5);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), 5);
    c->close("bye");
}

TEST_F(GameConnection, UnreachableOrSilentServersCannotBeConnected) {
    int refused_port;
    {
        loopback_listener gone;
        refused_port = gone.port();
    }
    auto refused_owner = make("127.0.0.1", 1);
    game_connection& refused = *refused_owner;
    refused.connect(refused_port, "id");
    EXPECT_EQ(r.events, "connecting;closed(connect_failed):Unable to connect to server.;");
    EXPECT_EQ(refused.last_port(), refused_port);

    // A peer that takes the connection and never answers the handshake: connect returns at
    // once, every tick returns at once, and the handshake's deadline ends it.
    r.events.clear();
    loopback_listener silent;
    auto stuck_owner = make("127.0.0.1", silent.port());
    game_connection& stuck = *stuck_owner;
    stuck.socket().set_tls_handshake_timeout(300);
    const auto start = std::chrono::steady_clock::now();
    stuck.connect(0, "id");
    auto longest = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.events, "connecting;");
    EXPECT_TRUE(stuck.is_connecting());
    while (stuck.is_connecting() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        const auto tick = std::chrono::steady_clock::now();
        stuck.poll("id");
        longest = std::max(longest, std::chrono::steady_clock::now() - tick);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.events, "connecting;closed(connect_failed):Unable to connect to server.;");
    EXPECT_EQ(stuck.socket().get_last_error(), -41);
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_LT(longest, std::chrono::milliseconds(50)) << "a tick waited for the peer";
    EXPECT_FALSE(stuck.is_open());
}

// A host name is looked up off the tick: connect and every tick return at once, and a name that
// does not resolve ends with its message.
TEST_F(GameConnection, HostNamesAreLookedUpWithoutHoldingTheTick) {
    auto c_owner = make("no-such-host.invalid", 1);
    game_connection& c = *c_owner;
    const auto start = std::chrono::steady_clock::now();
    c.connect(0, "id");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_TRUE(c.is_open());
    auto longest = std::chrono::steady_clock::duration::zero();
    while (c.is_connecting() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        const auto tick = std::chrono::steady_clock::now();
        c.poll("id");
        longest = std::max(longest, std::chrono::steady_clock::now() - tick);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(r.events,
              "connecting;closed(connect_failed):Unable to look up address for game server.;");
    EXPECT_LT(longest, std::chrono::milliseconds(50));

    // "localhost" resolves and connects like an address.
    r.events.clear();
    tls_test_server server(server_context, [&](tls_peer_connection& peer) {
        peer.read_exact((int)greeting.size());
        peer.close_plain();
    });
    auto named_owner = make("localhost", server.port());
    game_connection& named = *named_owner;
    named.connect(0, "id");
    tick_until(named, [&] { return r.events.find("closed") != std::string::npos; });
    server.join();
    EXPECT_EQ(r.events, "connecting;connected;closed(lost):Connection closed by server.;");
}

} // namespace

namespace {

// An openssl s_server on a free loopback port with a key of its own (self-signed, or issued by a
// test authority for 127.0.0.1); what it receives is kept in a file.
class openssl_server {
  public:
    openssl_server(const std::string& dir, const std::string& name, const std::string& ca = "") {
        key = dir + "/" + name + ".key";
        cert = dir + "/" + name + ".pem";
        received = dir + "/" + name + ".received";
        int code = -1;
        if (ca.empty()) {
            test_support::run_capture({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                       "-keyout", key, "-out", cert, "-subj", "/CN=" + name,
                                       "-days", "1"},
                                      {}, 30000, &code);
        } else {
            const std::string csr = dir + "/" + name + ".csr", ext = dir + "/" + name + ".ext";
            test_support::write_file(ext, "subjectAltName=IP:127.0.0.1\n");
            test_support::run_capture({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                       key, "-out", csr, "-subj", "/CN=127.0.0.1"},
                                      {}, 30000, &code);
            test_support::run_capture({"openssl", "x509", "-req", "-in", csr, "-CA", ca + ".pem",
                                       "-CAkey", ca + ".key", "-CAcreateserial", "-out", cert,
                                       "-days", "1", "-extfile", ext},
                                      {}, 30000, &code);
        }
        ok = code == 0;
        {
            loopback_listener free_port;
            port = free_port.port();
        }
        // Its input is a pipe this object keeps open: at the end of its input it would stop.
        const std::string input = dir + "/" + name + ".input";
        mkfifo(input.c_str(), 0600);
        input_fd = ::open(input.c_str(), O_RDWR);
        const int out = ::open(received.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid = test_support::spawn(
            {"sh", "-c",
             "exec openssl s_server -accept 127.0.0.1:" + std::to_string(port) + " -cert '" + cert +
                 "' -key '" + key + "' -quiet < '" + input + "'"},
            {}, "", out, -1);
        ::close(out);
        // Ready once its port listens (a trial connection would be its first client).
        char wanted[16];
        snprintf(wanted, sizeof wanted, ":%04X ", port);
        for (int i = 0; i < 200 && ok; i++) {
            const std::string table = test_support::read_file("/proc/net/tcp");
            size_t at = 0;
            while ((at = table.find(wanted, at)) != std::string::npos) {
                // local_address is followed by rem_address and the state; 0A is LISTEN.
                const size_t state = table.find(' ', table.find(' ', at + 1) + 1);
                if (table.compare(state + 1, 2, "0A") == 0)
                    return;
                at++;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ok = false;
    }
    ~openssl_server() {
        test_support::stop_process(pid, 500);
        if (input_fd >= 0)
            ::close(input_fd);
    }
    std::string bytes_received() const { return test_support::read_file(received); }

    bool ok = false;
    int port = 0;
    pid_t pid = -1;
    int input_fd = -1;
    std::string key, cert, received;
};

// A test authority: its key and certificate at <dir>/ca.key and <dir>/ca.pem.
std::string make_authority(const std::string& dir) {
    const std::string ca = dir + "/ca";
    int code = -1;
    test_support::run_capture(
        {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca + ".key", "-out",
         ca + ".pem", "-subj", "/CN=Kestrel test authority", "-days", "1", "-addext",
         "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
        {}, 30000, &code);
    return code == 0 ? ca : "";
}

} // namespace

// A server whose certificate does not verify is trusted by its key on first use; the same key
// later connects silently; another key is refused before the greeting, named in the message with
// both fingerprints, and trusted after "//trustserver".
TEST_F(GameConnection, UnverifiableServersArePinnedOnFirstUse) {
    test_support::temp_dir dir;
    auto server = std::make_unique<openssl_server>(dir.path(), "first");
    ASSERT_TRUE(server->ok);
    const std::string key_file = keys.path() + "/server_keys";
    const auto connect_to = [&](openssl_server& peer) {
        r.events.clear();
        auto c_owner = make("127.0.0.1", peer.port);
        game_connection& c = *c_owner;
        c.connect(0, "id");
        tick_until(
            c, [&] { return !c.is_connecting(); }, 15000);
        for (int i = 0; i < 3; i++) { // the greeting leaves on the ticks after
            c.poll("id");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const bool connected = c.is_connected();
        c.close("bye");
        return connected;
    };
    EXPECT_TRUE(connect_to(*server)) << r.events;
    const std::string pinned = test_support::read_file(key_file);
    const std::string name = "127.0.0.1:" + std::to_string(server->port);
    ASSERT_EQ(pinned.compare(0, name.size() + 1, name + " "), 0) << pinned;
    const std::string fingerprint = pinned.substr(name.size() + 1, 64);
    EXPECT_EQ(pinned.size(), name.size() + 1 + 64 + 1);
    EXPECT_TRUE(wait_for_text(*server, greeting));

    // The same key again: silently.
    EXPECT_TRUE(connect_to(*server)) << r.events;
    EXPECT_EQ(test_support::read_file(key_file), pinned);

    // Another key where that one was trusted: nothing is sent.
    server = std::make_unique<openssl_server>(dir.path(), "second");
    ASSERT_TRUE(server->ok);
    test_support::write_file(key_file, "127.0.0.1:" + std::to_string(server->port) + " " +
                                           fingerprint + "\n");
    EXPECT_FALSE(connect_to(*server));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(server->bytes_received(), "") << "the greeting reached a server with another key";
    EXPECT_EQ(r.events.rfind("connecting;closed(key_refused):The game server at ", 0), 0u)
        << r.events;
    EXPECT_NE(r.events.find("did not prove who it is"), std::string::npos) << r.events;
    EXPECT_NE(r.events.find("key trusted:    SHA256 " + fingerprint), std::string::npos);
    EXPECT_NE(r.events.find("//trustserver"), std::string::npos);

    // Trusting the new key lets the next connection through.
    auto refused_owner = make("127.0.0.1", server->port);
    game_connection& refused = *refused_owner;
    refused.connect(0, "id");
    tick_until(
        refused, [&] { return !refused.is_connecting(); }, 15000);
    EXPECT_NE(refused.trust_refused_key().find("is trusted from now on"), std::string::npos);
    EXPECT_NE(test_support::read_file(key_file).find(fingerprint), 0u);
    EXPECT_TRUE(connect_to(*server)) << r.events;
    EXPECT_TRUE(wait_for_text(*server, greeting));
    EXPECT_NE(refused.trust_refused_key().find("No game server key is waiting"), std::string::npos);
}

// A certificate that verifies for the address against the trusted authorities needs no pin.
TEST_F(GameConnection, VerifiedCertificatesAreNotPinned) {
    test_support::temp_dir dir;
    const std::string ca = make_authority(dir.path());
    ASSERT_FALSE(ca.empty());
    ASSERT_TRUE(ssl_add_trusted_certificates((ca + ".pem").c_str()));
    openssl_server server(dir.path(), "issued", ca);
    ASSERT_TRUE(server.ok);
    auto c_owner = make("127.0.0.1", server.port);
    game_connection& c = *c_owner;
    c.connect(0, "id");
    tick_until(
        c, [&] { return c.is_connected() || r.events.find("closed") != std::string::npos; }, 15000);
    EXPECT_TRUE(c.is_connected()) << r.events;
    EXPECT_EQ(test_support::file_size(keys.path() + "/server_keys"), -1) << "a pin was written";
    c.close("bye");
}

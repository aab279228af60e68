// The game connection against loopback TLS peers: greeting, both directions, every ending.
#include "net/game_connection.h"
#include "net/outgoing_buffer.h"
#include "net/ssl_context.h"
#include "net/vorn_tcp_socket.h"
#include "tests/net/tls_test_peer.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

class recorder : public game_connection::listener {
  public:
    void connecting() override { events += "connecting;"; }
    void connected() override { events += "connected;"; }
    void received(const char* data, int length) override { text.append(data, (size_t)length); }
    void closed(const char* message) override { events += std::string("closed:") + message + ";"; }
    std::string events, text;
};

class GameConnection : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(init_ssl()); }
    void SetUp() override {
        game_outgoing.clear();
        server_context = new_test_server_context();
    }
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

TEST_F(GameConnection, GreetsFirstTalksBothWaysAndReportsTheServersClose) {
    std::string first, line;
    tls_test_server server(server_context, [&](tls_peer_connection& peer) {
        first = peer.read_exact((int)greeting.size());
        peer.write_all("Welcome to Mire Vale\r\n");
        line = peer.read_exact(5);
        peer.close_plain(); // no close_notify: still a clean close
    });
    game_connection c(r, "127.0.0.1", server.port());
    // The first tick connects by itself, to the default port.
    tick_until(c, [&] { return r.text.find("Welcome") != std::string::npos; });
    EXPECT_EQ(r.events, "connecting;connected;");
    EXPECT_EQ(r.text, "Welcome to Mire Vale\r\n");
    send_to_server("look");
    tick_until(c, [&] { return r.events.find("closed") != std::string::npos; });
    server.join();
    EXPECT_EQ(first, greeting);
    EXPECT_EQ(line, "look\n");
    EXPECT_EQ(r.events, "connecting;connected;closed:Connection closed by server.;");
    EXPECT_FALSE(c.is_connected());
    EXPECT_EQ(game_outgoing.count, 0);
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
    int cost;
    int chunks = 0;
};

// Numbered lines, so that a lost, doubled or reordered piece shows.
std::string numbered_flood(size_t bytes) {
    std::string flood;
    for (int line = 0; flood.size() < bytes; line++)
        flood += "line " + std::to_string(line) + " of the flood\n";
    return flood;
}

// A tick reads by time, not by bytes: a quick window takes a large share of a waiting flood in
// one tick, a slow one stops after the time budget; either way everything arrives, in order.
TEST_F(GameConnection, EachTickReadsAFloodForABoundedTime) {
    struct read_case {
        const char* what;
        int chunk_cost_ms;
        size_t flood_bytes;
    };
    const read_case cases[] = {
        {"quick window", 0, 8u << 20},
        {"slow window", 2, 40 * game_read_chunk},
    };
    for (const read_case& rc : cases) {
        SCOPED_TRACE(rc.what);
        game_outgoing.clear();
        slow_recorder slow(rc.chunk_cost_ms);
        const std::string flood = numbered_flood(rc.flood_bytes);
        tls_test_server server(server_context, [&](tls_peer_connection& peer) {
            peer.read_exact((int)greeting.size());
            peer.write_all(flood);
            peer.read_exact(4); // "bye\n" once the client has everything
        });
        game_connection c(slow, "127.0.0.1", server.port());
        tick_until(c, [&] { return slow.events == "connecting;connected;"; });
        size_t most_bytes = 0;
        int most_chunks = 0;
        tick_until(
            c,
            [&] {
                const size_t before = slow.text.size();
                const int chunks_before = slow.chunks;
                c.poll("id");
                most_bytes = std::max(most_bytes, slow.text.size() - before);
                most_chunks = std::max(most_chunks, slow.chunks - chunks_before);
                return slow.text.size() >= flood.size();
            },
            60000);
        send_to_server("bye");
        tick_until(c, [&] { return game_outgoing.count == 0; });
        server.join();
        EXPECT_TRUE(slow.text == flood) << "the flood arrived changed";
        EXPECT_EQ(slow.events, "connecting;connected;");
        if (rc.chunk_cost_ms > 0) {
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
    game_connection c(r, "127.0.0.1", server.port());
    tick_until(c, [&] { return r.events.find("closed") != std::string::npos; });
    EXPECT_EQ(r.events, "connecting;connected;closed:Connection to server lost.;");
}

TEST_F(GameConnection, UnreachableOrSilentServersCannotBeConnected) {
    int refused_port;
    {
        loopback_listener gone;
        refused_port = gone.port();
    }
    game_connection refused(r, "127.0.0.1", 1);
    refused.connect(refused_port, "id");
    EXPECT_EQ(r.events, "connecting;closed:Unable to connect to server.;");
    EXPECT_EQ(refused.last_port(), refused_port);

    // A peer that takes the connection and never answers the handshake: connect returns at
    // once, every tick returns at once, and the handshake's deadline ends it.
    r.events.clear();
    loopback_listener silent;
    game_connection stuck(r, "127.0.0.1", silent.port());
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
    EXPECT_EQ(r.events, "connecting;closed:Unable to connect to server.;");
    EXPECT_EQ(stuck.socket().get_last_error(), -41);
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_LT(longest, std::chrono::milliseconds(50)) << "a tick waited for the peer";
    EXPECT_FALSE(stuck.is_open());
}

// A host name is looked up off the tick: connect and every tick return at once, and a name that
// does not resolve ends with its message.
TEST_F(GameConnection, HostNamesAreLookedUpWithoutHoldingTheTick) {
    game_connection c(r, "no-such-host.invalid", 1);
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
    EXPECT_EQ(r.events, "connecting;closed:Unable to look up address for game server.;");
    EXPECT_LT(longest, std::chrono::milliseconds(50));

    // "localhost" resolves and connects like an address.
    r.events.clear();
    tls_test_server server(server_context, [&](tls_peer_connection& peer) {
        peer.read_exact((int)greeting.size());
        peer.close_plain();
    });
    game_connection named(r, "localhost", server.port());
    named.connect(0, "id");
    tick_until(named, [&] { return r.events.find("closed") != std::string::npos; });
    server.join();
    EXPECT_EQ(r.events, "connecting;connected;closed:Connection closed by server.;");
}

} // namespace

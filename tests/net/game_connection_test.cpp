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

// A flood is taken a bounded amount per tick, and nothing of it is lost.
TEST_F(GameConnection, EachTickTakesABoundedShareOfAFlood) {
    const std::string flood(game_read_per_tick * 3, 'x');
    bool sent = false;
    tls_test_server server(server_context, [&](tls_peer_connection& peer) {
        peer.read_exact((int)greeting.size());
        peer.write_all(flood);
        sent = true;
        peer.read_exact(4); // "bye\n" once the client has everything
    });
    game_connection c(r, "127.0.0.1", server.port());
    tick_until(c, [&] { return r.events == "connecting;connected;"; });
    size_t most = 0;
    tick_until(
        c,
        [&] {
            const size_t before = r.text.size();
            c.poll("id");
            most = std::max(most, r.text.size() - before);
            return r.text.size() == flood.size();
        },
        20000);
    send_to_server("bye");
    tick_until(c, [&] { return game_outgoing.count == 0; });
    server.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(r.text, flood);
    EXPECT_LT(most, (size_t)game_read_per_tick + game_read_chunk);
    EXPECT_GT(most, 0u);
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

    // A peer that takes the connection and never answers the handshake.
    r.events.clear();
    loopback_listener silent;
    game_connection stuck(r, "127.0.0.1", silent.port());
    stuck.socket().set_tls_handshake_timeout(300);
    auto start = std::chrono::steady_clock::now();
    stuck.connect(0, "id");
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.events, "connecting;closed:Unable to connect to server.;");
    EXPECT_EQ(stuck.socket().get_last_error(), -41);
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_FALSE(stuck.is_open());
}

} // namespace

// The real program against the simulator through a relay on loopback that makes the faults a
// player's connection suffers: a link that goes silent with both sockets open, a reset, a slow
// link, one that comes back after a minute of silence; and a server that goes down and comes back
// while "Reconnect When Lost" is on.
#include "tests/e2e/fault_relay.h"
#include "tests/e2e/play_support.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace test_support;

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int window_timeout_ms = 20000;

const std::string silent_line = "game_session - The server has not answered for 45 seconds.\n";
const std::string answering_line = "game_session - The server answers again.\n";
const std::string stopped_line =
    "game_session - The connection was lost: the server stopped answering.\n";
const std::string reset_line = "game_session - Connection to server lost.\n";

// One program of the table: its display, its simulator and the debug log it was told to write.
struct faulted_client {
    std::string name;
    temp_dir dir;
    std::unique_ptr<xvfb_server> x;
    std::unique_ptr<simulator> sim;
    std::unique_ptr<kestrel_run> k;
    window_info window;
    std::string log_path;
    // Seconds after the fault when each line first showed in the log; -1 while it has not.
    double silent_at = -1, answering_at = -1, stopped_at = -1, reset_at = -1;

    std::string log() const { return read_file(log_path); }
    void note(const std::string& log_text, double seconds) {
        const auto first = [&](const std::string& line, double& at) {
            if (at < 0 && log_text.find(line) != std::string::npos)
                at = seconds;
        };
        first(silent_line, silent_at);
        first(answering_line, answering_at);
        first(stopped_line, stopped_at);
        first(reset_line, reset_at);
    }
};

// Each row is one connection through the relay, all faulted at the same moment and watched side
// by side, so the table takes as long as its longest row.
//   stall: forwarding stops both ways with both sockets open: said within 50 s, closed as lost
//          within 95 s, and the window is reset as for any disconnect;
//   wake:  the same, and forwarding resumes after 60 s: "The server answers again.", no close;
//   reset: the relay resets the connection: today's "Connection to server lost." (guards today's
//          behaviour);
//   slow:  everything arrives 2 s late: no false alarm (guards today's behaviour).
TEST(ConnectionFaults, ARelayThatFailsTheConnectionInFourWays) {
    const char* const names[] = {"Stall", "Wake", "Reset", "Slow"};
    enum row { stall, wake, reset, slow };
    std::vector<std::unique_ptr<faulted_client>> clients;
    std::vector<int> ports;
    for (const char* name : names) {
        auto c = std::make_unique<faulted_client>();
        c->name = name;
        c->x = std::make_unique<xvfb_server>();
        ASSERT_TRUE(c->x->ok()) << "Xvfb did not start";
        c->sim = std::make_unique<simulator>(
            c->dir.path() + "/received.txt",
            std::vector<std::string>{"--scenario", "autologin", "--name", name}, 0);
        ASSERT_TRUE(c->sim->ready) << "the simulator did not start";
        ports.push_back(c->sim->port());
        clients.push_back(std::move(c));
    }
    // The relay takes the program's built-in game port; the nth connection goes to the nth
    // simulator, so the programs start one after another.
    fault_relay relay(KESTREL_GAME_PORT, ports);
    ASSERT_TRUE(relay.ok()) << "the game port is taken";
    for (size_t i = 0; i < clients.size(); i++) {
        faulted_client& c = *clients[i];
        c.k = std::make_unique<kestrel_run>(*c.x);
        c.window = c.k->wait_for_window("Mire Vale - Player " + c.name, window_timeout_ms);
        ASSERT_TRUE(c.window.found) << c.name << ": " << read_file(c.dir.path() + "/received.txt");
        ASSERT_EQ(relay.accepted(), (int)i + 1);
        c.log_path = c.dir.path() + "/debug.txt";
        x_keyboard keys(*c.x, c.window.id);
        ASSERT_TRUE(keys.send_line("//debugfilename " + c.log_path));
    }
    for (auto& c : clients)
        ASSERT_TRUE(wait_until([&] { return file_size(c->log_path) > 0; }, 5000)) << c->name;
    // A few pings answered on every connection before the faults.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    relay.stall(stall);
    relay.stall(wake);
    relay.reset(reset);
    relay.delay(slow, 2000);
    const auto fault = clock_type::now();
    const auto seconds = [&] {
        return std::chrono::duration<double>(clock_type::now() - fault).count();
    };
    // Today's disconnect on a reset: at once, the window without a character.
    EXPECT_TRUE(clients[reset]->k->wait_for_window("Mire Vale", 5000).found);
    bool resumed = false;
    while (seconds() < 100 && clients[stall]->stopped_at < 0) {
        if (!resumed && seconds() >= 60) {
            relay.forward(wake);
            resumed = true;
        }
        for (auto& c : clients)
            c->note(c->log(), seconds());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (auto& c : clients) {
        c->note(c->log(), seconds());
        std::printf("%s: silent at %.1f s, answering at %.1f s, stopped at %.1f s, reset at %.1f s "
                    "(-1: never)\n",
                    c->name.c_str(), c->silent_at, c->answering_at, c->stopped_at, c->reset_at);
    }

    const faulted_client& s = *clients[stall];
    EXPECT_GT(s.silent_at, 0) << s.log();
    EXPECT_LE(s.silent_at, 50);
    EXPECT_GT(s.stopped_at, 0) << s.log();
    EXPECT_LE(s.stopped_at, 95);
    EXPECT_LT(s.answering_at, 0);
    // The window as after any disconnect: the title without a character, and the panels reset
    // with it.
    EXPECT_TRUE(s.k->wait_for_window("Mire Vale", 5000).found);

    const faulted_client& w = *clients[wake];
    EXPECT_GT(w.silent_at, 0) << w.log();
    EXPECT_LE(w.silent_at, 50);
    EXPECT_GE(w.answering_at, 60) << w.log();
    EXPECT_LE(w.answering_at, 65);
    EXPECT_LT(w.stopped_at, 0) << w.log();
    EXPECT_TRUE(w.k->wait_for_window("Mire Vale - Player Wake", 1000).found);

    // Its message, as the session says every change of the connection.
    const faulted_client& r = *clients[reset];
    EXPECT_GE(r.reset_at, 0) << r.log();
    EXPECT_LE(r.reset_at, 5);

    const faulted_client& l = *clients[slow];
    EXPECT_LT(l.silent_at, 0) << l.log();
    EXPECT_LT(l.stopped_at, 0) << l.log();
    EXPECT_TRUE(l.k->wait_for_window("Mire Vale - Player Slow", 1000).found);
    // Its pings went on through the slow link all along.
    size_t pings = 0;
    for (const std::string& line : lines_of(read_file(l.dir.path() + "/received.txt")))
        pings += line == "kxping";
    EXPECT_GE(pings, 5u);
}

// With "Reconnect When Lost" on, a server that goes down after a session of more than a minute
// and comes back is connected to again by the program itself, five seconds after the loss.
TEST(ConnectionFaults, ReconnectsByItselfWhenTheServerComesBack) {
    xvfb_server x;
    ASSERT_TRUE(x.ok());
    temp_dir dir;
    const std::vector<std::string> autologin = {"--scenario", "autologin", "--name", "Tester"};
    auto sim = std::make_unique<simulator>(dir.path() + "/first.txt", autologin);
    ASSERT_TRUE(sim->ready) << "the simulator did not start";
    temp_dir home;
    write_character(home.path(), "<reconnect_when_lost>1</reconnect_when_lost>");
    kestrel_run k(x, {}, {"HOME=" + home.path()});
    ASSERT_TRUE(k.wait_for_window("Mire Vale - Player Tester", window_timeout_ms).found);

    // A session of over a minute, then the server goes away and comes back at once.
    std::this_thread::sleep_for(std::chrono::seconds(62));
    sim.reset();
    const auto lost = clock_type::now();
    ASSERT_TRUE(k.wait_for_window("Mire Vale", 5000).found);
    sim = std::make_unique<simulator>(dir.path() + "/second.txt", autologin);
    ASSERT_TRUE(sim->ready) << "the simulator did not come back";

    EXPECT_TRUE(k.wait_for_window("Mire Vale - Player Tester", 15000).found) << k.log_since_start();
    const double after = std::chrono::duration<double>(clock_type::now() - lost).count();
    EXPECT_GE(after, 4.5);
    std::vector<std::string> second = lines_of(read_file(dir.path() + "/second.txt"));
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(is_greeting(second[0])) << second[0];
    const std::string log = k.log_since_start();
    const size_t closed = log.find("game_session - Connection closed by server.\n");
    const size_t coming =
        log.find("game_session - Reconnecting in 5 seconds; type any line to stop.\n");
    const size_t first_try = log.find(
        "game_session - Reconnecting, try 1 of 10; the next in 10 seconds if this one fails.\n");
    const size_t connected = log.find("game_session - Connected to server.\n", first_try);
    EXPECT_LT(closed, coming) << log;
    EXPECT_LT(coming, first_try) << log;
    EXPECT_NE(first_try, std::string::npos) << log;
    EXPECT_NE(connected, std::string::npos) << log;
    EXPECT_EQ(log.find("try 2 of 10"), std::string::npos) << log;
}

} // namespace

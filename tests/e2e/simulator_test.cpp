// The real program against the game simulator: it connects by itself, greets, is logged in and
// reports its layout, and pings while playing.
#include "tests/support/xvfb.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace test_support;

#ifndef KESTREL_SIM_BINARY
#define KESTREL_SIM_BINARY "kestrel-sim"
#endif
#ifndef KESTREL_TEST_GAME_PORT
#define KESTREL_TEST_GAME_PORT 3102
#endif

namespace {

// The simulator on the port the program was built to use; stopped when the test ends.
class simulator {
  public:
    simulator(const std::string& record, const std::vector<std::string>& extra) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::vector<std::string> argv = {KESTREL_SIM_BINARY,  "--port",
                                         std::to_string(KESTREL_TEST_GAME_PORT), "--record",
                                         record};
        argv.insert(argv.end(), extra.begin(), extra.end());
        pid = spawn(argv, environment_with({}), "", fds[1]);
        close(fds[1]);
        // Ready once it says where it listens.
        std::string line;
        struct pollfd p = {fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            line += c;
        }
        close(fds[0]);
        ready = line.rfind("listening 127.0.0.1 ", 0) == 0;
    }
    ~simulator() { stop_process(pid); }
    bool ready = false;

  private:
    pid_t pid = -1;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Waits until the recorded lines hold one starting with prefix; returns it ("" on time-out).
std::string wait_for_line(const std::string& record, const std::string& prefix, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        for (const std::string& line : lines_of(read_file(record)))
            if (line.rfind(prefix, 0) == 0)
                return line;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

TEST(Simulator, ConnectsGreetsLogsInReportsAndPings) {
    xvfb_server x;
    ASSERT_TRUE(x.ok());
    temp_dir dir;
    const std::string record = dir.path() + "/received.txt";
    simulator sim(record, {"--scenario", "autologin", "--name", "Tester"});
    ASSERT_TRUE(sim.ready);

    kestrel_run k(x);
    window_info w = k.wait_for_window("Mire Vale - Player Tester", 20000);
    ASSERT_TRUE(w.found) << read_file(record);
    const auto logged_in = std::chrono::steady_clock::now();

    // The greeting is the first line the server receives.
    const std::string report = wait_for_line(record, "kxlstatus", 5000);
    std::vector<std::string> lines = lines_of(read_file(record));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("_Kestrel DFLT", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].size(), std::string("_Kestrel ").size() + 32 + 1 + 13) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 14), " 1.095-gtk-rc4");
    // Defaults of a new character, sounds on.
    EXPECT_EQ(report, "kxlstatus 11010111111121101101  1  2  3");

    EXPECT_EQ(wait_for_line(record, "kxping", 20000), "kxping");
    EXPECT_LT(std::chrono::steady_clock::now() - logged_in, std::chrono::seconds(16));
}

} // namespace

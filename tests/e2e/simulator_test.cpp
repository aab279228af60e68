// The real program against the game simulator: it connects by itself, greets, is logged in and
// reports its layout, and pings while playing.
#include "tests/e2e/play_support.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace test_support;

namespace {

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

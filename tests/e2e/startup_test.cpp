// Start-up of the real program under a private X server: window, configuration directory, the
// HOME fallbacks and the debug log.
#include "tests/support/xvfb.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace test_support;

namespace {

bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class Startup : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(x.ok()) << "Xvfb did not start"; }
    xvfb_server x;
};

TEST_F(Startup, ShowsTheMainWindowAndCreatesTheConfigDirectory) {
    kestrel_run k(x);
    window_info w = k.wait_for_window("Mire Vale");
    ASSERT_TRUE(w.found);
    EXPECT_EQ(w.title, "Mire Vale");
    EXPECT_EQ(w.width, 984);
    EXPECT_EQ(w.height, 728);
    EXPECT_TRUE(is_directory(k.home() + "/.MireVale"));
    EXPECT_EQ(k.wait_exit_code(200), -1); // still running
}

TEST_F(Startup, WithoutHomeExitsWithStatusOneAndLogsWhy) {
    kestrel_run k(x, {}, {}, {"HOME"});
    EXPECT_EQ(k.wait_exit_code(20000), 1);
    std::string log = k.log_since_start();
    EXPECT_NE(log.find("Error in vorn_client_set_up_config_directory(), unable to fetch home "
                       "directory - please set HOME environment variable and restart.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Boot failed, unable to get at system config directory.\n"),
              std::string::npos);
}

TEST_F(Startup, UnusableHomeFallsBackToTheWorkingDirectory) {
    temp_dir cwd;
    kestrel_run k(x, {}, {"HOME=/dev/null"}, {}, cwd.path());
    ASSERT_TRUE(k.wait_for_window("Mire Vale").found);
    EXPECT_TRUE(is_directory(cwd.path() + "/.MireVale"));
}

// The log lives under a fixed name in the shared "/tmp": a link planted there must not be
// followed, and the file it points to stays untouched.
TEST_F(Startup, PlantedLinkAtTheLogPathIsNotFollowed) {
    std::string log = kestrel_debug_log;
    std::string aside = log + ".kestrel-test-aside";
    bool moved = rename(log.c_str(), aside.c_str()) == 0;
    temp_dir dir;
    std::string target = dir.path() + "/target.txt";
    write_file(target, "precious\n", 0600);
    ASSERT_EQ(symlink(target.c_str(), log.c_str()), 0);

    {
        kestrel_run k(x, {}, {}, {"HOME"}); // fails at once, writing an error line
        EXPECT_EQ(k.wait_exit_code(20000), 1);
    }
    EXPECT_EQ(read_file(target), "precious\n");
    struct stat st;
    EXPECT_EQ(lstat(log.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    unlink(log.c_str());
    if (moved)
        rename(aside.c_str(), log.c_str());
}

} // namespace

namespace {

TEST_F(Startup, CloseButtonEndsTheProgramAfterTheExitCountdown) {
    kestrel_run k(x);
    window_info w = k.wait_for_window("Mire Vale");
    ASSERT_TRUE(w.found);
    ASSERT_TRUE(send_close_request(x.display_name(), w.id));
    EXPECT_EQ(k.wait_exit_code(10000), 0);
    EXPECT_NE(k.log_since_start().find("vorn_mw::shutdown - requested exit\n"), std::string::npos);
    // The exit path saved the system configuration with the identity made at first start.
    std::string saved = read_file(k.home() + "/.MireVale/mire_vale.cfg");
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list>\n"
                          "  <uuid>DFLT",
                          0),
              0u)
        << saved;
}

} // namespace

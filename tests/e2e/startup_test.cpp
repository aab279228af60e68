// Start-up of the real program under a private X server: window, configuration directory, the
// HOME fallbacks, the debug log, and the toolkit's complaints under a window manager.
#include "tests/e2e/toolkit_criticals.h"
#include "tests/e2e/window_manager.h"
#include "tests/support/xvfb.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#ifndef KESTREL_TOOLKIT_BASELINE
#define KESTREL_TOOLKIT_BASELINE "toolkit_baseline"
#endif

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

namespace {

// The toolkit's baseline program shows itself for 1.5 s.
constexpr int baseline_timeout_ms = 20000;
// After the window shows: the manager's configure events and the layouts they cause.
constexpr int settle_ms = 1000;
// The exit countdown takes ten ticks of 20 ms; the rest is slack for a loaded machine.
constexpr int exit_timeout_ms = 5000;

// Starts program on the display with a HOME of its own, its standard output and error in a file.
pid_t start_on_display(const std::string& program, const std::string& display,
                       const std::string& home, const std::string& output) {
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid =
        spawn({program}, environment_with({"DISPLAY=" + display, "HOME=" + home}), home, out, out);
    if (out >= 0)
        close(out);
    return pid;
}

// Under a window manager the toolkit shows a frame only once the manager has told it how wide
// its decorations are, and on the way allocates the frame's contents a pixel or so high: the
// panes laid out at that size must still hand the toolkit nothing it cannot draw.
TEST(StartupUnderAWindowManager, PrintsNoToolkitComplaintTheToolkitDoesNotMakeOnItsOwn) {
    xvfb_server x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    window_manager wm(x.display_name());
    ASSERT_TRUE(wm.ok()) << "openbox did not start:\n" << wm.log();
    temp_dir dir;

    std::set<std::string> toolkit_own;
    {
        temp_dir home;
        const std::string output = dir.path() + "/baseline.txt";
        const pid_t baseline =
            start_on_display(KESTREL_TOOLKIT_BASELINE, x.display_name(), home.path(), output);
        const int code = wait_exit(baseline, baseline_timeout_ms);
        if (code == -1)
            stop_process(baseline);
        ASSERT_EQ(code, 0) << read_file(output);
        toolkit_own = criticals(read_file(output));
    }

    temp_dir home;
    const std::string output = dir.path() + "/kestrel.txt";
    const pid_t k = start_on_display(kestrel_binary(), x.display_name(), home.path(), output);
    ASSERT_GT(k, 0);
    int found = -1;
    run_capture({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Mire Vale$"},
                environment_with({"DISPLAY=" + x.display_name()}), baseline_timeout_ms, &found);
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
    kill(k, SIGTERM);
    const int code = wait_exit(k, exit_timeout_ms);
    if (code == -1)
        stop_process(k);
    ASSERT_EQ(found, 0) << "the main window never showed\n" << read_file(output);
    EXPECT_EQ(code, 0) << read_file(output);

    const std::set<std::string> ours = beyond(criticals(read_file(output)), toolkit_own);
    EXPECT_TRUE(ours.empty()) << "complaints the toolkit does not make on its own:\n"
                              << listed(ours) << "the toolkit's own:\n"
                              << listed(toolkit_own);
}

} // namespace

// Configuration directory: HOME, the fallbacks in order, and the guarded "/tmp" fallback.
#include "config/config_directory.h"
#include "tests/support/process.h"
#include "util/debug_log.h"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using test_support::temp_dir;

namespace {

// Sets up the configuration directory from a chosen base name under different HOME values and
// working directories, then checks the path chosen, its mode and what the debug log says. SetUp
// clears the remembered directory, saves HOME and the working directory, sends the debug log to a
// file in a fresh temporary directory and picks a base name unique to this process. TearDown
// undoes each of these, so tests may change HOME, the working directory and debug_level freely.
class ConfigDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        vorn_client_reset_config_directory_for_tests();
        const char* home = getenv("HOME");
        saved_home = home ? home : "";
        // HOME set to an empty string differs from HOME unset, so had_home lets TearDown restore
        // the right one.
        had_home = home != nullptr;
        char cwd[PATH_MAX];
        // If the working directory cannot be read, TearDown returns to "/" instead.
        saved_cwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
        log_path = dir.path() + "/log.txt";
        // Tests before these in the same binary may have left the log open under another name.
        if (debug_logfile_is_open())
            vorn_client_debug_logfile_close();
        vorn_client_set_debug_logfile_name(log_path.c_str());
        // The pid keeps the "/tmp" name apart from other runs of this binary at the same time.
        base = "kestrel-cfg-test-" + std::to_string(getpid());
    }
    void TearDown() override {
        if (debug_logfile_is_open())
            vorn_client_debug_logfile_close();
        debug_level = 1;
        if (had_home)
            setenv("HOME", saved_home.c_str(), 1);
        else
            unsetenv("HOME");
        if (chdir(saved_cwd.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << saved_cwd;
        std::string tmp = "/tmp/" + base;
        // A "/tmp" test may leave either a link or a directory here: unlink removes the first, and
        // rmdir removes the second only while it is empty.
        unlink(tmp.c_str());
        rmdir(tmp.c_str());
        vorn_client_reset_config_directory_for_tests();
    }
    std::string log() { return test_support::read_file(log_path); }

    temp_dir dir;
    std::string saved_home, saved_cwd, log_path, base;
    bool had_home = false;
};

TEST_F(ConfigDirectory, HomeUnsetFails) {
    unsetenv("HOME");
    // Set-up returns 0 on failure and 1 on success.
    EXPECT_EQ(vorn_client_set_up_config_directory("MireVale"), 0);
    EXPECT_NE(log().find("Error in vorn_client_set_up_config_directory(), unable to fetch home "
                         "directory - please set HOME environment variable and restart.\n"),
              std::string::npos);
}

TEST_F(ConfigDirectory, HomeIsUsedAndLoggedAtLevelThree) {
    setenv("HOME", dir.path().c_str(), 1);
    // Level 3 makes set-up log each candidate it checks, which the lines below look for.
    debug_level = 3;
    ASSERT_EQ(vorn_client_set_up_config_directory("MireVale"), 1);
    std::string expected = dir.path() + "/.MireVale";
    EXPECT_EQ(std::string(vorn_client_config_directory()), expected);
    struct stat st;
    ASSERT_EQ(stat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(log().find("Checking config directory: " + expected + "\n"), std::string::npos);
    EXPECT_NE(log().find("vorn_client_set_up_config_directory() - got final config directory '" +
                         expected + "'\n"),
              std::string::npos);

    // A second set-up complains but still works.
    EXPECT_EQ(vorn_client_set_up_config_directory("Other"), 1);
    EXPECT_NE(log().find("Old path '" + expected + "', new base name 'Other'"), std::string::npos);
}

TEST_F(ConfigDirectory, UnwritableHomeFallsBackToTheWorkingDirectory) {
    // /dev/null is not a directory, so nothing can be made under it and the relative ".MireVale"
    // in the working directory is used.
    setenv("HOME", "/dev/null", 1);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    debug_level = 3;
    ASSERT_EQ(vorn_client_set_up_config_directory("MireVale"), 1);
    EXPECT_EQ(std::string(vorn_client_config_directory()), ".MireVale");
    EXPECT_NE(log().find("Checking config directory: /dev/null/.MireVale [FAIL]\n"),
              std::string::npos);
}

// The next cases run from a working directory where nothing can be created, so the "/tmp"
// candidate decides.
TEST_F(ConfigDirectory, TmpFallbackIsCreatedPrivate) {
    setenv("HOME", "/dev/null", 1);
    ASSERT_EQ(chdir("/proc"), 0);
    ASSERT_EQ(vorn_client_set_up_config_directory(base.c_str()), 1);
    std::string tmp = "/tmp/" + base;
    EXPECT_EQ(std::string(vorn_client_config_directory()), tmp);
    struct stat st;
    // lstat, not stat, so a link at the path shows as a link and fails S_ISDIR.
    ASSERT_EQ(lstat(tmp.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ConfigDirectory, TmpFallbackRefusesPlantedLinksAndOpenDirectories) {
    setenv("HOME", "/dev/null", 1);
    ASSERT_EQ(chdir("/proc"), 0);
    std::string tmp = "/tmp/" + base;

    std::string target = dir.path() + "/elsewhere";
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    // A link planted at the "/tmp" path is refused: set-up fails and writes no test file into the
    // directory the link points to.
    ASSERT_EQ(symlink(target.c_str(), tmp.c_str()), 0);
    EXPECT_EQ(vorn_client_set_up_config_directory(base.c_str()), 0);
    EXPECT_EQ(test_support::file_size(target + "/xx-rw-test.qqq"), -1);
    EXPECT_NE(log().find("vorn_client_set_up_config_directory() - Giving up.  Cannot create "
                         "config directory.\n"),
              std::string::npos);
    ASSERT_EQ(unlink(tmp.c_str()), 0);

    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    // A directory that others may write to is refused as well, even though it exists.
    ASSERT_EQ(chmod(tmp.c_str(), 0777), 0);
    EXPECT_EQ(vorn_client_set_up_config_directory(base.c_str()), 0);
}

} // namespace

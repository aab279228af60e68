// Tests of launch_browser against a stand-in browser script placed first on PATH.
#include "util/browser.h"
#include "util/fixed_string.h"

#include "tests/support/log_capture.h"
#include "tests/support/process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A stand-in browser that records its arguments (NUL-separated, count first) and then behaves
// as the url asks: "exit3" fails at once, "slow-ok" and "slow-fail" run for a second first.
class browser_fixture : public ::testing::Test {
  protected:
    // Each run of the script appends "$#" and then every argument, each ending in NUL, to
    // args_file. Its exit status is picked by matching the first argument against the patterns.
    // The script is named firefox and is reachable only through the PATH set below.
    void SetUp() override {
        const char* old = getenv("PATH");
        saved_path = old ? old : "";
        bin = tmp.path() + "/bin";
        ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
        args_file = tmp.path() + "/args";
        std::ofstream script(bin + "/firefox");
        script << "#!/bin/sh\n"
               << "printf '%s\\0' \"$#\" \"$@\" >> '" << args_file << "'\n"
               << "case \"$1\" in\n"
               << "  *exit3*) exit 3 ;;\n"
               << "  *slow-ok*) sleep 1; exit 0 ;;\n"
               << "  *slow-fail*) sleep 1; exit 3 ;;\n"
               << "esac\n"
               << "exit 0\n";
        script.close();
        ASSERT_EQ(chmod((bin + "/firefox").c_str(), 0700), 0);
        setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    }
    void TearDown() override {
        // Waiting before PATH is restored and the temporary directory goes away lets slow children
        // finish their one-second runs.
        wait_browser_launches(5000);
        setenv("PATH", saved_path.c_str(), 1);
    }

    // Every argument list the stand-in recorded, in order of the runs.
    std::vector<std::vector<std::string>> recorded() const {
        // The file is split at NUL bytes, and then each run is taken as a count field followed by
        // that many arguments. For example, "1\0u\0" becomes one run ["u"]. A file that was never
        // written gives no runs.
        std::ifstream in(args_file, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        std::vector<std::string> fields;
        std::string field;
        for (char c : all.str()) {
            if (c == 0) {
                fields.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
        std::vector<std::vector<std::string>> runs;
        for (size_t i = 0; i < fields.size();) {
            const size_t n = std::stoul(fields[i++]);
            runs.emplace_back(fields.begin() + (long)i, fields.begin() + (long)(i + n));
            i += n;
        }
        return runs;
    }

    test_support::temp_dir tmp;
    std::string saved_path, bin, args_file;
};

// With WNOHANG, waitpid fails with ECHILD only when no child is left at all, running or unreaped.
// Any surviving launch would give 0 instead.
bool no_children_left() {
    int status;
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

} // namespace

TEST_F(browser_fixture, UrlArrivesAsOneArgumentWithoutAShell) {
    const std::string pwned = "/tmp/kestrel-pwned-" + std::to_string(getpid());
    const std::string url = "http://x.y/$(touch${IFS}" + pwned + ")?a=1&b='2' \"3\";`id`|x";
    ASSERT_EQ(launch_browser(url.c_str()), 1);
    wait_browser_launches(5000);
    const auto runs = recorded();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], std::vector<std::string>{url});
    EXPECT_NE(access(pwned.c_str(), F_OK), 0);
    fixed_string failed;
    EXPECT_EQ(poll_browser_launches(&failed), 0);
    EXPECT_TRUE(no_children_left());
}

TEST_F(browser_fixture, LongUrlIsCut) {
    // The 2000-character URL arrives cut to its first 1023 characters rather than being refused.
    const std::string url = "http://x.y/" + std::string(2000 - 11, 'p');
    ASSERT_EQ(launch_browser(url.c_str()), 1);
    wait_browser_launches(5000);
    const auto runs = recorded();
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), 1u);
    EXPECT_EQ(runs[0][0], url.substr(0, 1023));
}

TEST_F(browser_fixture, OptionLikeAndNullUrlsAreRefused) {
    log_capture log(1);
    EXPECT_EQ(launch_browser("-new-instance"), 0);
    EXPECT_EQ(launch_browser(nullptr), 0);
    EXPECT_EQ(log.text(), "Error in launch_browser(), url begins with '-', refused: -new-instance\n"
                          "Error in launch_browser(), NULL url.\n");
    EXPECT_TRUE(recorded().empty());
}

// A quick non-zero exit is reported once: the first poll fills failed with the URL and replaces
// "stale", and the next poll finds nothing.
TEST_F(browser_fixture, QuickFailureIsReportedOnceWithItsUrl) {
    ASSERT_EQ(launch_browser("http://x.y/exit3"), 1);
    wait_browser_launches(5000);
    fixed_string failed("stale");
    EXPECT_EQ(poll_browser_launches(&failed), 1);
    EXPECT_STREQ(failed.c_str(), "http://x.y/exit3");
    EXPECT_EQ(poll_browser_launches(&failed), 0);
    EXPECT_TRUE(no_children_left());
}

TEST_F(browser_fixture, SlowExitsAreReapedSilently) {
    ASSERT_EQ(launch_browser("http://x.y/slow-ok"), 1);
    ASSERT_EQ(launch_browser("http://x.y/slow-fail"), 1);
    fixed_string failed;
    EXPECT_EQ(poll_browser_launches(&failed), 0); // still running
    wait_browser_launches(5000);
    // The failure came after the window: the browser was up and running, so it is not a failed
    // launch.
    EXPECT_EQ(poll_browser_launches(&failed), 0);
    EXPECT_TRUE(no_children_left());
    EXPECT_EQ(recorded().size(), 2u);
}

// With PATH holding only an empty directory, the start fails at once. It is logged with the system
// error text, and because launch_browser already returned 0, the later poll has nothing to report.
TEST_F(browser_fixture, MissingBrowserIsAFailedLaunch) {
    const std::string empty_dir = tmp.path() + "/empty";
    ASSERT_EQ(mkdir(empty_dir.c_str(), 0700), 0);
    setenv("PATH", empty_dir.c_str(), 1);
    log_capture log(1);
    EXPECT_EQ(launch_browser("http://x.y/"), 0);
    EXPECT_EQ(log.text(),
              "Error in launch_browser(), unable to start firefox: No such file or directory\n");
    fixed_string failed;
    EXPECT_EQ(poll_browser_launches(&failed), 0);
}

// Debug log: lazy open, level gates, naming rules, the safe opener, the rotation of a big file
// at open and the hard cap while writing.
#include "tests/support/process.h"
#include "util/debug_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using test_support::read_file;
using test_support::temp_dir;

namespace {

class DebugLog : public ::testing::Test {
  protected:
    // Tests before these in the same binary may have left the log open under another name.
    void SetUp() override {
        if (debug_logfile_is_open())
            vorn_client_debug_logfile_close();
        debug_level = 1;
    }
    void TearDown() override {
        if (debug_logfile_is_open())
            vorn_client_debug_logfile_close();
        debug_level = 1;
    }
    temp_dir dir;
    std::string path(const char* name) const { return dir.path() + "/" + name; }
};

TEST_F(DebugLog, WarningAtDefaultLevelCreatesNothingAndFirstErrorOpensTmpFile) {
    std::string name = "kestrel-log-test-" + std::to_string(getpid()) + ".txt";
    std::string tmp_path = "/tmp/" + name;
    unlink(tmp_path.c_str());
    vorn_client_set_autoopen_debug_logfile_name(name.c_str());

    vorn_log_if(log_warnings, "Warning in test() - quiet.\n");
    EXPECT_FALSE(debug_logfile_is_open());
    EXPECT_EQ(test_support::file_size(tmp_path), -1);

    vorn_log_if(log_errors, "Error in test() - %d.\n", 7);
    EXPECT_TRUE(debug_logfile_is_open());
    EXPECT_EQ(read_file(tmp_path), "Error in test() - 7.\n");
    ASSERT_NE(debug_logfile_path(), nullptr);
    EXPECT_EQ(std::string(debug_logfile_path()), tmp_path);

    struct stat st;
    ASSERT_EQ(stat(tmp_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    vorn_client_debug_logfile_close();
    unlink(tmp_path.c_str());
}

TEST_F(DebugLog, AppendsAndNamingWhileOpenIsRefused) {
    std::string p = path("a.txt");
    test_support::write_file(p, "old\n", 0600);
    vorn_client_set_debug_logfile_name(p.c_str());
    vorn_client_debug_log("one %s", "two");
    vorn_client_set_debug_logfile_name(path("b.txt").c_str());
    vorn_client_set_autoopen_debug_logfile_name("c.txt");
    vorn_client_debug_log("|three\n");
    EXPECT_EQ(read_file(p), "old\none two"
                            "Error in vorn_client_set_debug_logfile_name(), logfile already open.\n"
                            "Error in vorn_client_set_autoopen_debug_logfile_name(), logfile "
                            "already open.\n"
                            "|three\n");
    EXPECT_EQ(test_support::file_size(path("b.txt")), -1);
}

TEST_F(DebugLog, UnopenablePathSilencesUntilANewNameIsSet) {
    vorn_client_set_debug_logfile_name(path("missing/dir/log.txt").c_str());
    vorn_client_debug_log("dropped\n");
    EXPECT_FALSE(debug_logfile_is_open());
    EXPECT_TRUE(debug_logfile_failed());

    std::string good = path("good.txt");
    vorn_client_set_debug_logfile_name(good.c_str());
    EXPECT_FALSE(debug_logfile_failed());
    vorn_client_debug_log("kept\n");
    EXPECT_EQ(read_file(good), "kept\n");

    vorn_client_debug_logfile_close();
    EXPECT_EQ(debug_logfile_path(), nullptr); // both names gone: nothing reopens
    vorn_client_debug_log("nowhere\n");
    EXPECT_FALSE(debug_logfile_is_open());
    vorn_client_debug_logfile_close(); // no file open: logged nowhere, no crash
}

TEST_F(DebugLog, FlaggedCategoriesFollowTheLevel) {
    std::string p = path("flags.txt");
    vorn_client_set_debug_logfile_name(p.c_str());
    struct {
        int level, category;
        bool written;
    } cases[] = {
        {1, 2, true},   {0, 2, false}, {1, 256, false},    {2, 256, false},
        {3, 256, true}, {3, 0, false}, {3, 4 | 256, true},
    };
    std::string expected;
    for (const auto& c : cases) {
        debug_level = c.level;
        std::string msg =
            "level " + std::to_string(c.level) + " category " + std::to_string(c.category);
        vorn_client_debug_log_flagged(msg.c_str(), c.category, log_module_support);
        if (c.written)
            expected += msg + "\n";
    }
    debug_level = 1;
    // The file opened at level 1, so the verbose "opened" trace is not in it either.
    EXPECT_EQ(read_file(p), expected);
}

TEST_F(DebugLog, OpenerNeverFollowsLinksNorBlocksOnFifos) {
    std::string target = path("target.txt");
    test_support::write_file(target, "precious\n", 0600);
    std::string link = path("link.txt");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    EXPECT_EQ(open_log_file_for_append(link.c_str()), -1);
    EXPECT_EQ(open_log_file_for_append(fifo.c_str()), -1); // returns at once, no reader needed
    EXPECT_EQ(open_log_file_for_append(dir.path().c_str()), -1);

    vorn_client_set_debug_logfile_name(link.c_str());
    vorn_log_if(log_errors, "Error in test() - through the link?\n");
    EXPECT_FALSE(debug_logfile_is_open());
    EXPECT_EQ(read_file(target), "precious\n");
}

// A file of size bytes that starts with head; the rest is a hole, so no test writes megabytes.
void sparse_file(const std::string& path, const std::string& head, long long size) {
    test_support::write_file(path, head, 0600);
    ASSERT_EQ(truncate(path.c_str(), (off_t)size), 0);
}

TEST_F(DebugLog, BigFileIsSetAsideOnceWhenOpened) {
    const long long limit = debug_log_rotate_bytes;
    struct {
        const char* name;
        long long size;     // of the file found at open
        const char* beside; // what lies at name + ".old" before: "", "file", "dir" or "link"
        bool rotated;
    } cases[] = {
        {"at-limit", limit, "", false},
        {"past-limit", limit + 1, "", true},
        {"older-generation", limit + 1, "file", true}, // the older ".old" is replaced
        {"old-is-link", limit + 1, "link", true},      // the link is replaced, never followed
        {"old-is-directory", limit + 1, "dir", false}, // cannot move: appended to, still capped
    };
    const std::string precious = path("precious.txt");
    test_support::write_file(precious, "precious\n", 0600);
    for (const auto& c : cases) {
        const std::string log = path(c.name);
        const std::string old = log + ".old";
        sparse_file(log, "first run\n", c.size);
        const std::string beside = c.beside;
        if (beside == "file")
            test_support::write_file(old, "oldest run\n", 0600);
        if (beside == "dir") {
            ASSERT_EQ(mkdir(old.c_str(), 0700), 0);
        }
        if (beside == "link") {
            ASSERT_EQ(symlink(precious.c_str(), old.c_str()), 0);
        }

        vorn_client_set_debug_logfile_name(log.c_str());
        vorn_client_debug_log("second run\n");
        EXPECT_TRUE(debug_logfile_is_open()) << c.name;
        if (c.rotated) {
            EXPECT_EQ(read_file(log), "second run\n") << c.name;
            EXPECT_EQ(test_support::file_size(old), c.size) << c.name;
            EXPECT_EQ(read_file(old).substr(0, 10), "first run\n") << c.name;
        } else {
            EXPECT_EQ(test_support::file_size(log), c.size + 11) << c.name;
            EXPECT_EQ(read_file(log, (long)c.size), "second run\n") << c.name;
        }
        vorn_client_debug_logfile_close();
        // Opened again within the same run, the new file is small and stays where it is.
        vorn_client_set_debug_logfile_name(log.c_str());
        vorn_client_debug_log("third\n");
        if (c.rotated) {
            EXPECT_EQ(read_file(log), "second run\nthird\n") << c.name;
        }
        vorn_client_debug_logfile_close();
    }
    EXPECT_EQ(read_file(precious), "precious\n");
    struct stat st;
    ASSERT_EQ(lstat(path("old-is-link.old").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(DebugLog, WritingStopsAtTheHardCapWithOneLastLine) {
    const std::string log = path("capped.txt");
    const long long start = debug_log_rotate_bytes; // not past it: kept and appended to
    sparse_file(log, "", start);
    vorn_client_set_debug_logfile_name(log.c_str());
    // A long message (formatted straight into the file) that leaves room for exactly "123456\n".
    const std::string filler((size_t)(debug_log_max_bytes - start - 7), 'x');
    vorn_client_debug_log("%s", filler.c_str());
    vorn_client_debug_log("123456\n");
    EXPECT_EQ(test_support::file_size(log), debug_log_max_bytes);
    vorn_client_debug_log("%s", "7");
    vorn_client_debug_log("never written\n");
    vorn_client_debug_log_flagged("nor this", 2, log_module_support);
    const std::string closing = "vorn_client_debug_log() - logfile reached its limit of " +
                                std::to_string(debug_log_max_bytes) +
                                " bytes, nothing more is written to it.\n";
    EXPECT_EQ(read_file(log, (long)debug_log_max_bytes - 7), "123456\n" + closing);
    EXPECT_TRUE(debug_logfile_is_open());

    // The next open sets the full file aside and writes again.
    vorn_client_debug_logfile_close();
    vorn_client_set_debug_logfile_name(log.c_str());
    vorn_client_debug_log("after\n");
    EXPECT_EQ(read_file(log), "after\n");
    EXPECT_EQ(test_support::file_size(log + ".old"),
              debug_log_max_bytes + (long long)closing.size());
}

} // namespace

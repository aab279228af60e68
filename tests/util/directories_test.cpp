// Tests of vorn_recursive_mkdir, the writability probe and the lock file, in temporary dirs.
#include "util/directories.h"
#include "util/fixed_string.h"

#include "tests/support/log_capture.h"
#include "tests/support/process.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Uses stat, so a link to a directory also counts as a directory.
bool is_dir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Uses lstat, so a link counts as existing even when its target is missing, which lets the checks
// for left-behind probe files catch a dangling link too.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// ASSERT_NE in a void helper only returns from the helper on failure; the calling test goes on
// running.
void touch(const std::string& path) {
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
}

// Runs relative-path cases inside dir and returns to where the test started.
class in_dir {
  public:
    // The starting directory is kept as an open descriptor, so the destructor can return with
    // fchdir without knowing its path; declared after the temp_dir, it is destroyed first and so
    // leaves the directory before that directory is removed.
    explicit in_dir(const std::string& dir) : saved(open(".", O_RDONLY | O_DIRECTORY)) {
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~in_dir() {
        EXPECT_EQ(fchdir(saved), 0);
        close(saved);
    }

  private:
    int saved;
};

} // namespace

TEST(RecursiveMkdir, CreatesTheDirectoryPartsOnly) {
    test_support::temp_dir tmp;
    in_dir here(tmp.path());
    // The last component is treated as a file name: only a and a/b are made, and c is not.
    EXPECT_EQ(vorn_recursive_mkdir("a/b/c", 0700, nullptr), 1);
    EXPECT_TRUE(is_dir("a"));
    EXPECT_TRUE(is_dir("a/b"));
    EXPECT_FALSE(exists("a/b/c"));

    // Doubled and trailing separators give empty components, which make nothing and do not fail.
    EXPECT_EQ(vorn_recursive_mkdir("x//y/", 0700, nullptr), 1);
    EXPECT_TRUE(is_dir("x/y"));
    EXPECT_EQ(vorn_recursive_mkdir("x\\z\\f", 0700, nullptr), 1); // backslash separates too
    EXPECT_TRUE(is_dir("x/z"));
    EXPECT_EQ(vorn_recursive_mkdir("a/b/", 0700, nullptr), 1); // existing is fine
    // An empty path makes nothing and still reports success.
    EXPECT_EQ(vorn_recursive_mkdir("", 0700, nullptr), 1);

    struct stat st;
    ASSERT_EQ(stat("a", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(RecursiveMkdir, AbsolutePathsAndFailures) {
    test_support::temp_dir tmp;
    // With an absolute path, r is again the file name, so only p and p/q are created.
    EXPECT_EQ(vorn_recursive_mkdir((tmp.path() + "/p//q/r").c_str(), 0700, nullptr), 1);
    EXPECT_TRUE(is_dir(tmp.path() + "/p/q"));

    touch(tmp.path() + "/file");
    fixed_string error("seen: ");
    // The failing component is under a regular file; the message is added after the text already
    // in error and names the path only up to that component, not deeper.
    EXPECT_EQ(vorn_recursive_mkdir((tmp.path() + "/file/sub/deeper/").c_str(), 0700, &error), 0);
    EXPECT_EQ(std::string(error.c_str()), "seen: " + tmp.path() + "/file/sub");
    // Without an error string the same failure still returns 0.
    EXPECT_EQ(vorn_recursive_mkdir((tmp.path() + "/file/sub/").c_str(), 0700, nullptr), 0);

    log_capture log(1);
    // A null path logs exactly one line and returns 0.
    EXPECT_EQ(vorn_recursive_mkdir(nullptr, 0700, &error), 0);
    EXPECT_EQ(log.text(), "Error in vorn_recursive_mkdir(), NULL path.\n");
}

TEST(WriteableDirectory, CreatesAndProbes) {
    test_support::temp_dir tmp;
    const std::string dir = tmp.path() + "/new/config";
    // Unlike vorn_recursive_mkdir, every component here is a directory, the last one included.
    EXPECT_EQ(vorn_create_and_check_writeable_directory(dir.c_str(), 0755, nullptr), 1);
    EXPECT_TRUE(is_dir(dir));
    EXPECT_FALSE(exists(dir + "/xx-rw-test.qqq")); // the probe is removed again
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u); // private whatever mode is passed

    // A trailing separator is fine: the doubled one is an empty component.
    EXPECT_EQ(vorn_create_and_check_writeable_directory((dir + "/").c_str(), 0700, nullptr), 1);

    in_dir here(tmp.path());
    // An empty path probes the current directory, which in_dir has just set to the temporary one.
    EXPECT_EQ(vorn_create_and_check_writeable_directory("", 0700, nullptr), 1);
    EXPECT_FALSE(exists("xx-rw-test.qqq"));
}

TEST(WriteableDirectory, FailuresNameThePath) {
    test_support::temp_dir tmp;
    touch(tmp.path() + "/file");
    fixed_string error;
    EXPECT_EQ(
        vorn_create_and_check_writeable_directory((tmp.path() + "/file/x").c_str(), 0700, &error),
        0);
    // When creation fails, the message is the requested path, not the probe's name.
    EXPECT_EQ(std::string(error.c_str()), tmp.path() + "/file/x"); // "file" itself exists

    // A probe name that cannot be opened for writing (here a directory) means "not writable".
    ASSERT_EQ(mkdir((tmp.path() + "/d").c_str(), 0700), 0);
    // The probe name is taken by a directory, so creating the probe file there fails.
    ASSERT_EQ(mkdir((tmp.path() + "/d/xx-rw-test.qqq").c_str(), 0700), 0);
    // Cleared because messages are added after what error already holds.
    error.clear();
    EXPECT_EQ(vorn_create_and_check_writeable_directory((tmp.path() + "/d").c_str(), 0700, &error),
              0);
    // When the probe fails, the message names the probe file.
    EXPECT_EQ(std::string(error.c_str()), tmp.path() + "/d/xx-rw-test.qqq");

    // A planted link is not followed: its target is neither created nor truncated.
    ASSERT_EQ(mkdir((tmp.path() + "/e").c_str(), 0700), 0);
    // The link points at a name that does not exist yet.
    ASSERT_EQ(symlink((tmp.path() + "/target").c_str(), (tmp.path() + "/e/xx-rw-test.qqq").c_str()),
              0);
    EXPECT_EQ(vorn_create_and_check_writeable_directory((tmp.path() + "/e").c_str(), 0700, nullptr),
              0);
    // Checked with lstat, so even an empty file created there would be seen.
    EXPECT_FALSE(exists(tmp.path() + "/target"));

    if (geteuid() != 0) { // permissions do not stop root
        // Mode 0500 gives no write permission to the owner, so the probe cannot be created.
        ASSERT_EQ(mkdir((tmp.path() + "/ro").c_str(), 0500), 0);
        EXPECT_EQ(
            vorn_create_and_check_writeable_directory((tmp.path() + "/ro").c_str(), 0700, nullptr),
            0);
    }

    log_capture log(1);
    // A null path is logged and refused.
    EXPECT_EQ(vorn_create_and_check_writeable_directory(nullptr, 0700, &error), 0);
    EXPECT_EQ(log.text(), "Error in vorn_create_and_check_writeable_directory(), NULL path.\n");
}

TEST(LockFile, SecondProcessIsRefusedAtOnce) {
    test_support::temp_dir tmp;
    const std::string path = tmp.path() + "/lock";
    // A descriptor of zero or more means the lock is held.
    const int fd = lock_file_acquire(path.c_str());
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The lock file is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The child reports what lock_file_acquire gave it through its exit status.
    auto child_attempt = [&path]() {
        // The child uses _exit so it runs no atexit handlers and does not flush stdio buffers
        // copied from the parent.
        const pid_t pid = fork();
        if (pid == 0)
            _exit(lock_file_acquire(path.c_str()) < 0 ? 10 : 20);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The parent still holds the lock, so the child's attempt fails and returns instead of
    // waiting.
    EXPECT_EQ(child_attempt(), 10);
    EXPECT_EQ(lock_file_release(fd), 1);
    // Once the parent releases it, another process can take the lock.
    EXPECT_EQ(child_attempt(), 20);

    // A negative descriptor is refused with 0.
    EXPECT_EQ(lock_file_release(-1), 0);
    EXPECT_EQ(lock_file_acquire(nullptr), -1);
    // The missing parent directory is not created, so acquiring fails.
    EXPECT_EQ(lock_file_acquire((tmp.path() + "/missing/lock").c_str()), -1);
}

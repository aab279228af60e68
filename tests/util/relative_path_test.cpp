// Names from the network as paths: every form of escape refused, and resolution beneath a
// directory that never passes a link, never blocks and never opens anything but a regular file.
#include "tests/support/process.h"
#include "util/relative_path.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace test_support;

namespace {

TEST(RelativePath, RefusesEveryEscape) {
    const struct {
        std::string name;
        path_fault fault;
    } cases[] = {
        {"combat/hit1", path_fault::none},
        {"a b/c d.ogg", path_fault::none},
        {"..hidden/x..y", path_fault::none}, // dots inside a component are a name
        {"\xC3\xA9t\xC3\xA9.ogg", path_fault::none},
        {"", path_fault::empty},
        {"/etc/passwd", path_fault::absolute},
        {"//x", path_fault::absolute},
        {"..", path_fault::dot_component},
        {"../x", path_fault::dot_component},
        {"a/../../x", path_fault::dot_component},
        {"a/..", path_fault::dot_component},
        {"./x", path_fault::dot_component},
        {"a/./x", path_fault::dot_component},
        {"a//x", path_fault::empty_component},
        {"a/", path_fault::empty_component},
        {"..\\x", path_fault::backslash},
        {"a\\b", path_fault::backslash},
        {std::string("a\nb"), path_fault::control_byte},
        {std::string("a\rb"), path_fault::control_byte},
        {std::string("a\x1b[2Jb"), path_fault::control_byte},
        {std::string("a\x7f"), path_fault::control_byte},
        {std::string(41, 'x'), path_fault::too_long},
        {"a/" + std::string(39, 'x'), path_fault::too_long},
    };
    // Each case is checked against a limit of 40 characters; the last case shows that the limit
    // counts the whole name, separators included, not each component.
    for (const auto& c : cases)
        EXPECT_EQ(check_relative_path(c.name.c_str(), 40), c.fault) << c.name;
    // The limit is exact: max_length characters pass, one more does not.
    EXPECT_EQ(check_relative_path(std::string(985, 'x').c_str(), 985), path_fault::none);
    // 986 characters, one more than the limit of 985.
    EXPECT_EQ(check_relative_path(std::string(986, 'x').c_str(), 985), path_fault::too_long);
    // A null name is treated like an empty one.
    EXPECT_EQ(check_relative_path(nullptr, 10), path_fault::empty);
}

// Builds a pack directory that holds a real file, links to an outside directory and file, a
// dangling link and a fifo; fd is an open descriptor on pack, and every lookup goes from it.
class Beneath : public ::testing::Test {
  protected:
    void SetUp() override {
        root = dir.path() + "/pack";
        outside = dir.path() + "/outside";
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
        write_file(outside + "/secret.ogg", "secret");
        ASSERT_EQ(mkdir((root + "/real").c_str(), 0700), 0);
        write_file(root + "/real/file.ogg", "inside");
        ASSERT_EQ(symlink(outside.c_str(), (root + "/linkdir").c_str()), 0);
        ASSERT_EQ(symlink((outside + "/secret.ogg").c_str(), (root + "/link.ogg").c_str()), 0);
        ASSERT_EQ(symlink((outside + "/new.ogg").c_str(), (root + "/dangling.ogg").c_str()), 0);
        // A fifo with no writer would block an ordinary open for reading, which is why it is here.
        ASSERT_EQ(mkfifo((root + "/fifo.ogg").c_str(), 0600), 0);
        fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
    }
    // Only the descriptor is closed here; the temp_dir member removes the tree when the fixture is
    // destroyed.
    void TearDown() override { close(fd); }

    temp_dir dir;
    std::string root, outside;
    int fd = -1;
};

TEST_F(Beneath, OpensOnlyRegularFilesWithoutLinks) {
    int64_t size = -1;
    // The limit of 100 bytes is above the 6 bytes of "inside", and the size comes back through the
    // last argument.
    int file = open_regular_file_beneath(fd, "real/file.ogg", 100, &size);
    ASSERT_GE(file, 0);
    EXPECT_EQ(size, 6);
    close(file);

    const struct {
        const char* name;
        int error;
    } refused[] = {
        {"link.ogg", ELOOP},             // the last component a link
        {"linkdir/secret.ogg", ENOTDIR}, // a link on the way (O_DIRECTORY|O_NOFOLLOW)
        {"dangling.ogg", ELOOP},
        {"fifo.ogg", EINVAL}, // opened without blocking, then refused
        {"real", EINVAL},     // a directory
        {"missing.ogg", ENOENT},
        {"../outside/secret.ogg", EINVAL},
    };
    for (const auto& r : refused) {
        // errno is cleared first, so a value left by an earlier call cannot make a case pass.
        errno = 0;
        EXPECT_EQ(open_regular_file_beneath(fd, r.name, 100, &size), -1) << r.name;
        // Depending on the platform, opening a link on the way with O_DIRECTORY|O_NOFOLLOW fails
        // with ENOTDIR or with ELOOP, so either is accepted.
        if (r.error == ENOTDIR)
            EXPECT_TRUE(errno == ENOTDIR || errno == ELOOP) << r.name << " " << errno;
        else
            EXPECT_EQ(errno, r.error) << r.name;
    }
    errno = 0;
    // The file is 6 bytes, over the limit of 5, so it is refused with EFBIG.
    EXPECT_EQ(open_regular_file_beneath(fd, "real/file.ogg", 5, &size), -1);
    EXPECT_EQ(errno, EFBIG);
}

TEST_F(Beneath, CreatesDirectoriesButNeverThroughLinks) {
    const char* leaf = nullptr;
    // With creation on, the missing directories new and new/deeper are made, and leaf is set to
    // the final component.
    int parent = open_parent_beneath(fd, "new/deeper/file.ogg", true, 0700, &leaf);
    ASSERT_GE(parent, 0);
    EXPECT_STREQ(leaf, "file.ogg");
    close(parent);
    struct stat info;
    EXPECT_EQ(stat((root + "/new/deeper").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    // Through the linked directory nothing is made outside.
    EXPECT_EQ(open_parent_beneath(fd, "linkdir/sub/file.ogg", true, 0700, &leaf), -1);
    // The stat must fail: no sub directory may appear in the link's target.
    EXPECT_NE(stat((outside + "/sub").c_str(), &info), 0);
    // A file where a directory is wanted.
    EXPECT_EQ(open_parent_beneath(fd, "real/file.ogg/x", true, 0700, &leaf), -1);
    // A component longer than the file system takes.
    EXPECT_EQ(open_parent_beneath(fd, (std::string(300, 'a') + "/x").c_str(), true, 0700, &leaf),
              -1);
    // The 300-character component fails with ENAMETOOLONG, and that error is left in errno.
    EXPECT_EQ(errno, ENAMETOOLONG);
}

} // namespace

// Command line: the launcher version text and what is logged for each argument.
#include "app/command_line.h"
#include "tests/support/process.h"
#include "util/debug_log.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Resets the launcher version before each parse so one case's value cannot carry into the next,
// then passes the vector's size and data as argc and argv and returns the text that parse left.
std::string run(std::vector<const char*> args) {
    reset_launcher_version_for_tests();
    read_command_line((int)args.size(), args.data());
    return launcher_version_text();
}

TEST(CommandLine, LauncherVersionText) {
    EXPECT_EQ(run({"kestrel"}), "");
    EXPECT_EQ(run({"kestrel", "-l", "2.3"}), "2.3");
    EXPECT_EQ(run({"kestrel", "-L", "2.4"}), "2.4"); // case folds
    EXPECT_EQ(run({"kestrel", "-n"}), "(old style launcher)");
    // Here "-n" comes first and "-l 7" after it, and the later version replaces the old-style
    // launcher text.
    EXPECT_EQ(run({"kestrel", "-n", "-l", "7"}), "7");
    EXPECT_EQ(run({"kestrel", "-l"}), ""); // flag without a value
    // "-lx" is not the launcher flag, so "9" is taken as no version at all and the text stays
    // empty.
    EXPECT_EQ(run({"kestrel", "-lx", "9"}), "");
    std::string long_version(300, 'v');
    // A 300-character version comes back cut to its first 256 characters.
    EXPECT_EQ(run({"kestrel", "-l", long_version.c_str()}), std::string(256, 'v'));
}

TEST(CommandLine, EveryArgumentIsLoggedAtLevelTwo) {
    test_support::temp_dir dir;
    std::string log = dir.path() + "/log.txt";
    vorn_client_set_debug_logfile_name(log.c_str());
    // At level 2 each argument is logged with the role the parser gave it; the level goes back to
    // 1 and the file is closed before it is read.
    debug_level = 2;
    run({"kestrel", "-l", "2.3", "-n", "what"});
    debug_level = 1;
    vorn_client_debug_logfile_close();
    EXPECT_EQ(test_support::read_file(log), "DEBUG - Command line executable name:  kestrel\n"
                                            "DEBUG - Command line launcher flag:    -l\n"
                                            "DEBUG - Command line launcher version: 2.3\n"
                                            "DEBUG - Command line old launcher:     -n\n"
                                            "DEBUG - Unknown command line arg:      what\n");
}

} // namespace

// "//scrollback": saying the use, setting a ceiling for the session, and refusing what is no
// number of MiB in range.
#include "app/scrollback_command.h"

#include <gtest/gtest.h>

namespace {

// With no argument nothing changes and the answer states use and ceiling in MiB: 3 << 20 bytes
// reads as 3.0 and 1 << 30 bytes as 1024.
TEST(ScrollbackCommand, SaysSetsOrRefuses) {
    const size_t use = 3u << 20, ceiling = size_t(1) << 30;
    const scrollback_answer say = scrollback_command("", use, ceiling);
    EXPECT_FALSE(say.change);
    EXPECT_EQ(say.message, "\nScrollback: 3.0 MiB in use of 1024 MiB. //scrollback MiB sets "
                           "another limit for this session.\n");

    // A number of MiB becomes a ceiling in bytes: 256 gives 256 << 20.
    const scrollback_answer set = scrollback_command("256", use, ceiling);
    EXPECT_TRUE(set.change);
    EXPECT_EQ(set.new_ceiling, size_t(256) << 20);
    EXPECT_EQ(set.message,
              "\nScrollback limit set to 256 MiB for this session (3.0 MiB in use).\n");

    // Accepted MiB run from 16 to 1048576; out of range, overflowing, negative, trailing letters,
    // non-digits and hex are all refused.
    const struct {
        const char* argument;
        bool change;
        size_t ceiling;
    } rows[] = {
        {"16", true, size_t(16) << 20},
        {"1048576", true, size_t(1) << 40}, // 64-bit: no overflow of the shift
        {"15", false, 0},
        {"1048577", false, 0},
        {"99999999999999999999", false, 0},
        {"-5", false, 0},
        {"256abc", false, 0},
        {"abc", false, 0},
        {"0x100", false, 0},
    };
    for (const auto& r : rows) {
        const scrollback_answer a = scrollback_command(r.argument, use, ceiling);
        EXPECT_EQ(a.change, r.change) << r.argument;
        EXPECT_EQ(a.new_ceiling, r.ceiling) << r.argument;
        // Every refusal gets the same usage line, and new_ceiling stays 0.
        if (!r.change)
            EXPECT_EQ(a.message, "\nUsage: //scrollback [MiB], with MiB from 16 to 1048576.\n")
                << r.argument;
    }
    // The drop notice gives the ceiling in MiB: 1 << 30 bytes appears as 1024.
    EXPECT_EQ(scrollback_dropped_message(ceiling),
              "\nThe oldest text of this session was dropped to keep the scrollback within 1024 "
              "MiB (//scrollback shows or changes the limit).\n");
}

} // namespace

// "//scrollback [MiB]": the main window's scrollback, how much of its memory ceiling it uses, and
// a new ceiling for the session (nothing is written to a file). Without a toolkit.
#pragma once

#include <cstddef>
#include <string>

// The ceilings the command accepts, in MiB: below the smallest a busy evening would not fit,
// above the largest the number means no limit at all.
constexpr long scrollback_min_mib = 16;
constexpr long scrollback_max_mib = 1L << 20;

struct scrollback_answer {
    bool change = false;    // set the ceiling to new_ceiling
    size_t new_ceiling = 0; // bytes
    std::string message;    // for the main window
};

// What the command answers for its argument (null or empty: just say), the bytes in use and the
// ceiling in bytes.
scrollback_answer scrollback_command(const char* argument, size_t use, size_t ceiling);

// The one message of a session whose oldest text was dropped to stay within ceiling bytes.
std::string scrollback_dropped_message(size_t ceiling);

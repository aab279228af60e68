// "//scrollback": the texts and the argument's checks.
#include "app/scrollback_command.h"

#include "util/args.h"

#include <cstdio>

namespace {

// One decimal place: 1572864 bytes gives 1.5 MiB.
std::string mib(size_t bytes) {
    char text[48];
    snprintf(text, sizeof text, "%.1f MiB", (double)bytes / (1024.0 * 1024.0));
    return text;
}

// Whole MiB, truncated: 1572864 bytes gives 1 MiB.
std::string whole_mib(size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

} // namespace

scrollback_answer scrollback_command(const char* argument, size_t use, size_t ceiling) {
    scrollback_answer answer;
    if (!argument || !*argument) {
        answer.message = "\nScrollback: " + mib(use) + " in use of " + whole_mib(ceiling) +
                         ". //scrollback MiB sets another limit for this session.\n";
        return answer;
    }
    // Digits only, up to the end of the word; counted in 64 bits and stopped past the largest.
    long value = 0;
    const char* p = argument;
    // The loop stops once value passes the maximum, so value stays below ten times it plus ten.
    // For "20000000" the loop stops after seven digits with p on a digit, which then fails the
    // word-end test.
    for (; *p >= '0' && *p <= '9' && value <= scrollback_max_mib; p++)
        value = value * 10 + (*p - '0');
    // p != argument rejects an argument that does not start with a digit, such as "-5".
    const bool digits_only = p != argument && is_word_end(*p);
    // A digits-only value outside the range, such as 8, also gets the usage text.
    if (!digits_only || value < scrollback_min_mib || value > scrollback_max_mib) {
        answer.message = "\nUsage: //scrollback [MiB], with MiB from " +
                         std::to_string(scrollback_min_mib) + " to " +
                         std::to_string(scrollback_max_mib) + ".\n";
        return answer;
    }
    answer.change = true;
    // MiB to bytes: 64 gives 67108864.
    answer.new_ceiling = (size_t)value << 20;
    answer.message = "\nScrollback limit set to " + whole_mib(answer.new_ceiling) +
                     " for this session (" + mib(use) + " in use).\n";
    return answer;
}

std::string scrollback_dropped_message(size_t ceiling) {
    return "\nThe oldest text of this session was dropped to keep the scrollback within " +
           whole_mib(ceiling) + " (//scrollback shows or changes the limit).\n";
}

// Diagnostics of the simulator: one line per event on standard error.
#include "sim/sim_log.h"

#include <cstdarg>
#include <cstdio>

namespace sim {

// The prefix, the formatted message and the newline are written one after another, so each call
// ends its own line.
void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fputs("kestrel-sim: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
}

std::string printable(const std::string& text, size_t limit) {
    std::string out;
    for (size_t i = 0; i < text.size() && i < limit; i++) {
        unsigned char c = (unsigned char)text[i];
        // A backslash is escaped too, so a literal "\x" in the input cannot pass for an escape;
        // for example, "\tA\\" gives "\x09A\x5c".
        if (c >= 32 && c <= 126 && c != '\\') {
            out += (char)c;
        } else {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    if (text.size() > limit)
        out += "...";
    return out;
}

} // namespace sim

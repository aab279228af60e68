// Diagnostics of the simulator: one line per event on standard error.
#pragma once

#include <string>

namespace sim {

// Writes "kestrel-sim: " and the formatted text and a newline to stderr.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Text received from a client, made safe to show on a terminal: control bytes and bytes above
// 126 as \xNN, at most limit bytes of it followed by "..." when cut.
std::string printable(const std::string& text, size_t limit = 200);

} // namespace sim

// The command line: "-l <launcher version>" and "-n"; everything else is logged and ignored.
#pragma once

// The launcher version text has room for this many characters.
constexpr int max_launcher_version = 256;

// Shown on the version screen; empty unless the command line supplied one.
const char* launcher_version_text();

// args[0] is the executable name; every argument has already been turned into client text.
void read_command_line(int argc, const char* const* args);

// Clears the launcher version (tests only).
void reset_launcher_version_for_tests();

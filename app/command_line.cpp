// Reading the command line into the launcher version text.
#include "app/command_line.h"

#include "util/args.h"
#include "util/debug_log.h"
#include "util/string_utils.h"

#include <cstring>

namespace {
// Static storage, zero-initialised, with one byte beyond max_launcher_version for the terminator,
// so the text is empty until the command line sets it.
char launcher_version[max_launcher_version + 1];
}

const char* launcher_version_text() {
    return launcher_version;
}

void reset_launcher_version_for_tests() {
    launcher_version[0] = 0;
}

void read_command_line(int argc, const char* const* args) {
    // With no arguments, not even the executable name, there is nothing to read.
    if (argc < 1 || !args)
        return;
    vorn_log_if(log_warnings, "DEBUG - Command line executable name:  %s\n", args[0]);
    for (int i = 1; i < argc; i++) {
        const char* arg = args[i];
        // An argument is the version when the one before it is "-l"; i - 1 > 0 keeps the
        // executable name from counting as that flag. For "client -l 2.1", i = 2 gives "2.1". In
        // "-l -l" the second "-l" becomes the version, and a later version replaces an earlier
        // one.
        if (arg_equal(args[i - 1], "-l") && i - 1 > 0) {
            vorn_log_if(log_warnings, "DEBUG - Command line launcher version: %s\n", arg);
            // Cut quietly: a long version text is not worth an overflow message.
            strncpy(launcher_version, arg, max_launcher_version);
            // strncpy leaves no terminator when the argument fills all max_launcher_version bytes,
            // so the last byte is set here.
            launcher_version[max_launcher_version] = 0;
        } else if (arg_equal(arg, "-l")) {
            vorn_log_if(log_warnings, "DEBUG - Command line launcher flag:    %s\n", arg);
        } else if (arg_equal(arg, "-n")) {
            vorn_log_if(log_warnings, "DEBUG - Command line old launcher:     %s\n", arg);
            safe_strcpy(launcher_version, "(old style launcher)", sizeof launcher_version);
        } else {
            vorn_log_if(log_warnings, "DEBUG - Unknown command line arg:      %s\n", arg);
        }
    }
}

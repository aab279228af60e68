// Choosing the configuration directory, with its fallbacks.
#include "config/config_directory.h"

#include "util/debug_log.h"
#include "util/directories.h"
#include "util/fixed_string.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

fixed_string config_directory;
bool config_directory_set = false;

// "/tmp" is shared with every other user of the machine: a name there may have been planted as a
// symbolic link or a directory someone else can read or write. Only a real directory of ours that
// nobody else can enter is acceptable.
bool is_private_directory(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0777) == 0700;
}

} // namespace

int vorn_client_set_up_config_directory(const char* base) {
    if (!base)
        return 0;
    if (config_directory_set) {
        vorn_client_debug_log_flagged("Error in vorn_client_set_up_config_directory(), attempt to "
                                      "change config directory path after initial configuration.",
                                      4, log_module_config_directory);
        fixed_string message("Old path '");
        message.append(config_directory);
        message.append("', new base name '");
        message.append(base);
        message.append("'");
        vorn_client_debug_log_flagged(message.c_str(), log_category_verbose,
                                      log_module_config_directory);
    }

    const char* home = getenv("HOME");
    if (!home) {
        vorn_client_debug_log_flagged(
            "Error in vorn_client_set_up_config_directory(), unable to fetch home directory - "
            "please set HOME environment variable and restart.",
            4, log_module_config_directory);
        return 0;
    }

    struct candidate {
        const char* prefix;
        const char* middle;
        bool shared_tmp;
    };
    const candidate candidates[] = {
        {home, "/.", false},
        {"", ".", false},
        {"/tmp/", "", true},
        {"", "", false},
    };

    for (const candidate& c : candidates) {
        fixed_string path(c.prefix);
        path.append(c.middle);
        path.append(base);
        bool ok;
        if (c.shared_tmp) {
            // Checked before the probe file is written (never write through a planted link) and
            // again after, for a directory that was only just created.
            struct stat st;
            bool exists = lstat(path.c_str(), &st) == 0;
            ok = (!exists || is_private_directory(path.c_str())) &&
                 vorn_create_and_check_writeable_directory(path.c_str(), 0700, nullptr) == 1 &&
                 is_private_directory(path.c_str());
        } else {
            ok = vorn_create_and_check_writeable_directory(path.c_str(), 0700, nullptr) == 1;
        }
        fixed_string message("Checking config directory: ");
        message.append(path);
        if (!ok)
            message.append(" [FAIL]");
        vorn_client_debug_log_flagged(message.c_str(), log_category_verbose,
                                      log_module_config_directory);
        if (ok) {
            config_directory = path;
            config_directory_set = true;
            fixed_string done(
                "vorn_client_set_up_config_directory() - got final config directory '");
            done.append(path);
            done.append("'");
            vorn_client_debug_log_flagged(done.c_str(), log_category_verbose,
                                          log_module_config_directory);
            return 1;
        }
    }

    vorn_client_debug_log_flagged(
        "vorn_client_set_up_config_directory() - Giving up.  Cannot create config directory.", 16,
        log_module_config_directory);
    return 0;
}

const char* vorn_client_config_directory() {
    return config_directory_set ? config_directory.c_str() : "";
}

void vorn_client_reset_config_directory_for_tests() {
    config_directory.clear();
    config_directory_set = false;
}

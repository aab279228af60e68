/*
 * Keeps the trusted keys in a text file of "server key" lines that every call reads again, with
 * nothing cached between calls. find returns the key of the first line whose server matches
 * exactly. trust reads the list, overwrites every matching entry or appends a new one, then prints
 * the whole list into an atomic_file and reports success only when its commit succeeds.
 */
#include "net/server_keys.h"

#include "util/atomic_file.h"
#include "util/debug_log.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// One "server key" pair per line; lines that are not are skipped.
std::vector<std::pair<std::string, std::string>> read_keys(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> keys;
    FILE* f = fopen(path.c_str(), "r");
    if (!f)
        return keys;
    char line[1024];
    // At most max_servers pairs are kept; lines past that point are never read.
    while ((int)keys.size() < server_key_store::max_servers && fgets(line, sizeof line, f)) {
        char server[512], key[129];
        if (sscanf(line, "%511s %128s", server, key) == 2)
            keys.emplace_back(server, key);
    }
    fclose(f);
    return keys;
}

} // namespace

std::string server_key_store::find(const std::string& server) const {
    for (const auto& entry : read_keys(file))
        if (entry.first == server)
            return entry.second;
    return "";
}

bool server_key_store::trust(const std::string& server, const std::string& key) const {
    auto keys = read_keys(file);
    bool replaced = false;
    for (auto& entry : keys)
        if (entry.first == server) {
            entry.second = key;
            replaced = true;
        }
    if (!replaced) {
        // A full list drops its first line, so the appended pair keeps the count at max_servers.
        if ((int)keys.size() >= max_servers)
            keys.erase(keys.begin());
        keys.emplace_back(server, key);
    }
    atomic_file out;
    FILE* f = out.open(file.c_str());
    if (!f) {
        vorn_log_if(log_errors, "server_key_store - unable to write '%s'.\n", file.c_str());
        return false;
    }
    for (const auto& entry : keys)
        fprintf(f, "%s %s\n", entry.first.c_str(), entry.second.c_str());
    if (!out.commit()) {
        vorn_log_if(log_errors, "server_key_store - unable to write '%s'.\n", file.c_str());
        return false;
    }
    return true;
}

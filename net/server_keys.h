// The keys of game servers whose certificates do not verify, trusted on first use: a server is
// "host:port", its key the SHA-256 of its public key in lower-case hex.
#pragma once

#include <string>

class server_key_store {
  public:
    // Servers kept in the file; a file with more is read up to here.
    static constexpr int max_servers = 256;

    // path: the file in the configuration directory.
    explicit server_key_store(std::string path) : file(std::move(path)) {}

    // The key trusted for server, or "" when none is.
    std::string find(const std::string& server) const;
    // Trusts key for server from now on (replacing an earlier one); the file is replaced as a
    // whole. False when it could not be written.
    bool trust(const std::string& server, const std::string& key) const;

  private:
    std::string file;
};

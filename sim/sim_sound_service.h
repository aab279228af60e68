// The simulator's sound pack web service: plain HTTP/1.1 GET on 127.0.0.1, serving the files of a
// site directory (the gzip manifest and the Ogg files under /soundpack/) on a thread of its own.
#pragma once

#include <string>

namespace sim {

// Listens on 127.0.0.1:port (0 picks a free port) and serves root's files from a thread of its
// own until the process ends. Returns the port, or -1 when it cannot listen.
int start_sound_service(int port, const std::string& root);

} // namespace sim

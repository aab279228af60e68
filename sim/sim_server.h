// The simulator's TLS listener on 127.0.0.1: accepts one client at a time and runs a game session
// with it, then waits for the next.
#pragma once

#include "sim/sim_game.h"

#include <string>

namespace sim {

struct server_settings {
    int port = 3102;         // 0: the kernel picks a free port
    std::string record_path; // empty: nothing recorded
    game_settings game;
};

// Runs until the process is stopped. Returns the exit code when start-up fails.
int run_server(const server_settings& settings);

} // namespace sim

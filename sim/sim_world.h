// The simulator's little world: a village, a meadow and a wood, their rooms and exits, the
// directions a player can walk, and the automap view around a room.
#pragma once

#include "sim/sim_payloads.h"

#include <string>
#include <vector>

namespace sim {

struct hint {
    const char* label;
    const char* command;
};

// Sky as seen from a room (the "skystate" flags).
struct sky_view {
    bool outdoors, visible, overcast;
};

struct room {
    int id; // map texture seed and index, 1..63
    const char* name;
    const char* area;
    int x, y, z; // x grows east, y grows south, z up
    int terrain;
    int flags;      // map_flag bits other than up and down, which come from the exits
    int exits;      // exit_bit mask
    int door_exits; // exits through a door (drawn as a green bar)
    bool indoors;   // links to open neighbours drawn as doorways
    sky_view sky;
    const char* description; // '\n' separated lines
    const char* mob;         // a monster here, or null
    std::vector<hint> hints;
};

struct direction {
    const char* word;  // what the client sends: "north", "neast", ...
    const char* alias; // a second accepted word: "northeast", or null
    const char* brief; // "n", "ne", ...
    int exit;          // exit_bit
    int dx, dy, dz;
    char movement; // map movement letter
    int walkfail;  // 0..7, or -1 for up and down
};

// The ten walking directions the simulator knows.
const std::vector<direction>& directions();
// The direction a command word names (whole word or brief form, any case), or null.
const direction* find_direction(const std::string& word);

const std::vector<room>& rooms();
const room* find_room(int x, int y, int z);
const room* find_room_by_id(int id);
// The room a game starts in and "recall" returns to.
const room& start_room();
// The room beyond an exit, or null when there is no way that direction.
const room* room_beyond(const room& from, const direction& d);

// Checks that every exit leads to a room that has the way back; writes each fault to err.
// Returns the number of faults.
int check_world(std::string* err);

// The 11 x 11 rooms around r, with links, doors and diagonal corners.
map_view view_around(const room& r);

// Text of the exits, "north east up".
std::string exit_names(int exits);

} // namespace sim

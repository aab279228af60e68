// The automap in words: the area's name, the exits of the current room and whether a fight is on.
#pragma once

#include "panels/automap/automap_model.h"

#include <string>

// For example "Temple Square, exits north, east and up, not in combat". The area's name is the
// server's 8-bit text, returned as UTF-8.
std::string room_words(const automap_model& map);

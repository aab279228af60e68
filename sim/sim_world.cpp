// The simulator's little world: a village, a meadow and a wood, their rooms and exits, the
// directions a player can walk, and the automap view around a room.
#include "sim/sim_world.h"

#include <cstring>
#include <strings.h>

namespace sim {

namespace {

// The map is centred on the player's room: five rooms on each side.
constexpr int map_half = map_span / 2;

// Shared sky_view values used by name in the room table, so a change here affects every room using
// it; window_sky, for instance, serves all five indoor village rooms.
constexpr sky_view open_sky = {true, true, false};
constexpr sky_view under_canopy = {true, true, true};
constexpr sky_view deep_canopy = {true, false, false};
constexpr sky_view window_sky = {false, true, false};
constexpr sky_view no_sky = {false, false, false};

// Area names shared by the rooms; the two meadow rooms belong to the village area, and only rooms
// 18 to 20 belong to the wood.
constexpr const char* village = "Mossbridge Village";
constexpr const char* wood = "The Whisperwood";

// One room per entry: id, name, area, x, y, z, terrain, flags, exits, door exits, indoors, sky,
// description, monster, hint buttons.
const std::vector<room>& world() {
    // clang-format off
    static const std::vector<room> all = {
        {1, "The Village Square", village, 0, 0, 0, 1, flag_road | flag_star,
         exit_north | exit_east | exit_south | exit_west, 0, false, open_sky,
         "Worn cobbles ring a moss-covered well in the heart of Mossbridge. A notice\n"
         "board leans against the well's stone lip, its papers fluttering in the breeze.\n"
         "Lanes lead off in every direction.",
         nullptr,
         {{"Look", "look"}, {"Read notice", "read notice"}, {"Who", "who"}}},
        {2, "North Road", village, 0, -1, 0, 1, flag_road, exit_north | exit_south, 0, false,
         open_sky,
         "The road runs between two thatched cottages towards the sound of rushing\n"
         "water. Cart ruts have worn deep channels into the packed earth.",
         nullptr,
         {{"Look", "look"}}},
        {3, "The Old Mill Bridge", village, 0, -2, 0, 28, flag_road, exit_south, 0, false,
         open_sky,
         "Timbers creak underfoot above the swollen Mire. The far half of the bridge\n"
         "has collapsed into the river; only the mill wheel turns on, slowly.",
         nullptr,
         {{"Look", "look"}, {"Listen", "listen"}}},
        {4, "The Mire, west bank", village, -1, -2, 0, 20, 0, 0, 0, false, open_sky,
         "Dark water.", nullptr, {}},
        {5, "The Mire, east bank", village, 1, -2, 0, 20, 0, 0, 0, false, open_sky,
         "Dark water.", nullptr, {}},
        {6, "A thatched cottage", village, -1, -1, 0, 26, 0, 0, 0, true, window_sky,
         "A private home.", nullptr, {}},
        {7, "The miller's cottage", village, 1, -1, 0, 26, 0, 0, 0, true, window_sky,
         "A private home.", nullptr, {}},
        {8, "Market Lane", village, 1, 0, 0, 1, flag_road, exit_west | exit_east, 0, false,
         open_sky,
         "Empty stalls line the lane, their awnings rolled up until market day. The\n"
         "ring of a hammer on an anvil comes from a low building to the east.",
         nullptr,
         {{"Look", "look"}}},
        {9, "Harl's Smithy", village, 2, 0, 0, 7, 0, exit_west, exit_west, true, window_sky,
         "Heat rolls off the forge in waves. Harl the smith, sleeves rolled to the\n"
         "shoulder, barely looks up from the blade he is folding.",
         nullptr,
         {{"List wares", "list"}, {"Leave", "out"}}},
        {10, "The Temple Steps", village, -1, 0, 0, 10, flag_road,
         exit_east | exit_west | exit_up, 0, false, open_sky,
         "Broad white steps climb to the doors of the temple of the Quiet Lady. A\n"
         "narrow stair winds up the outside of the bell tower.",
         nullptr,
         {{"Look", "look"}, {"Climb tower", "up"}}},
        {11, "The Temple of the Quiet Lady", village, -2, 0, 0, 13, 0, exit_east, exit_east,
         true, window_sky,
         "Candles gutter before a plain stone altar. Colored light falls through the\n"
         "high windows and pools on the flagstones.",
         nullptr,
         {{"Pray", "pray"}, {"Leave", "out"}}},
        {12, "The Bell Tower", village, -1, 0, 1, 11, 0, exit_down, 0, true, window_sky,
         "A great bronze bell hangs from blackened beams. Through the louvres you see\n"
         "the whole village and, to the south-east, the dark edge of the Whisperwood.",
         nullptr,
         {{"Ring bell", "ring bell"}, {"Climb down", "down"}}},
        {13, "The South Gate", village, 0, 1, 0, 1, flag_road, exit_north | exit_southeast, 0,
         false, open_sky,
         "A wooden palisade ends at a gate that stands open by day. A footpath slants\n"
         "away south-east across the meadow.",
         nullptr,
         {{"Look", "look"}}},
        {14, "A kitchen garden", village, -1, 1, 0, 4, 0, 0, 0, false, open_sky,
         "Rows of cabbages.", nullptr, {}},
        {15, "The orchard", village, 1, 1, 0, 15, 0, 0, 0, false, open_sky,
         "Apple trees behind a wall.", nullptr, {}},
        {16, "A meadow path", village, 0, 2, 0, 3, flag_trail, exit_east, 0, false, open_sky,
         "The path fades into long grass alive with crickets.", nullptr,
         {{"Look", "look"}}},
        {17, "Buttercup Meadow", village, 1, 2, 0, 3, flag_trail,
         exit_northwest | exit_west | exit_east, 0, false, open_sky,
         "Yellow flowers nod in the long grass. Eastwards the meadow ends against a\n"
         "wall of old trees.",
         nullptr,
         {{"Look", "look"}, {"Rest", "rest"}}},
        {18, "The edge of the Whisperwood", wood, 2, 2, 0, 5, flag_trail,
         exit_west | exit_east | exit_down, 0, false, under_canopy,
         "Branches close overhead and the birdsong stops. Between the roots of an oak\n"
         "a dark burrow slopes down into the earth.",
         nullptr,
         {{"Look", "look"}, {"Enter burrow", "down"}}},
        {19, "Deep in the Whisperwood", wood, 3, 2, 0, 6, 0, exit_west, 0, false, deep_canopy,
         "The trees lean together so closely that no light reaches the forest floor.\n"
         "Something small rustles in the dead leaves.",
         "A plague rat scurries about, eyes gleaming.",
         {{"Kill rat", "kill rat"}, {"Flee", "flee"}}},
        {20, "A fox's den", wood, 2, 2, -1, 22, 0, exit_up, 0, true, no_sky,
         "The burrow widens into a dry den lined with fur and bones. It smells of fox.",
         nullptr,
         {{"Climb out", "up"}}},
    };
    // clang-format on
    return all;
}

// Maps a single exit bit to its opposite, e.g. exit_northeast to exit_southwest; any other value,
// including a mask of several exits, gives 0.
int reverse_exit(int exit) {
    static const int opposites[][2] = {{exit_north, exit_south},
                                       {exit_east, exit_west},
                                       {exit_northeast, exit_southwest},
                                       {exit_southeast, exit_northwest},
                                       {exit_up, exit_down}};
    for (const auto& pair : opposites) {
        if (exit == pair[0])
            return pair[1];
        if (exit == pair[1])
            return pair[0];
    }
    return 0;
}

// The link code between two neighbouring map cells; through is the exit from a towards b.
int link_between(const room* a, const room* b, int through) {
    // Two empty cells give link_open, so no wall is drawn between absent rooms; one missing room,
    // or no exit from a that way, gives link_wall. A door on either side gives link_open_door:
    // Market Lane has exit_east and the smithy's door_exits hold exit_west, its reverse. Otherwise
    // the link is a doorway when either room is indoors, and open when neither is. Only a's exits
    // are tested.
    if (!a && !b)
        return link_open;
    if (!a || !b || !(a->exits & through))
        return link_wall;
    if ((a->door_exits & through) || (b->door_exits & reverse_exit(through)))
        return link_open_door;
    return a->indoors || b->indoors ? link_doorway : link_open;
}

int diagonal_between(const room* a, const room* b, int through) {
    // Open only when both rooms exist and a has the diagonal exit; every other case, two empty
    // cells included, is corner_blocked, unlike link_between.
    return a && b && (a->exits & through) ? link_open : corner_blocked;
}

} // namespace

const std::vector<direction>& directions() {
    // Order matters: find_direction returns the first matching entry, and exit_names lists exits
    // in this order. y grows southward, so north has dy -1, and only up and down change z.
    static const std::vector<direction> all = {
        {"north", nullptr, "n", exit_north, 0, -1, 0, move_north, 0},
        {"east", nullptr, "e", exit_east, 1, 0, 0, move_east, 1},
        {"south", nullptr, "s", exit_south, 0, 1, 0, move_south, 2},
        {"west", nullptr, "w", exit_west, -1, 0, 0, move_west, 3},
        {"neast", "northeast", "ne", exit_northeast, 1, -1, 0, move_northeast, 4},
        {"seast", "southeast", "se", exit_southeast, 1, 1, 0, move_southeast, 5},
        {"swest", "southwest", "sw", exit_southwest, -1, 1, 0, move_southwest, 6},
        {"nwest", "northwest", "nw", exit_northwest, -1, -1, 0, move_northwest, 7},
        {"up", nullptr, "u", exit_up, 0, 0, 1, move_none, -1},
        {"down", nullptr, "d", exit_down, 0, 0, -1, move_none, -1},
    };
    return all;
}

const direction* find_direction(const std::string& word) {
    // Case-insensitive match against the word, the brief form or the alias, so "NE", "neast" and
    // "Northeast" all find the same entry; null for anything else.
    for (const direction& d : directions()) {
        if (strcasecmp(word.c_str(), d.word) == 0 || strcasecmp(word.c_str(), d.brief) == 0 ||
            (d.alias && strcasecmp(word.c_str(), d.alias) == 0))
            return &d;
    }
    return nullptr;
}

const std::vector<room>& rooms() {
    return world();
}

const room* find_room(int x, int y, int z) {
    // Linear search over the table; gives the first room listed at those coordinates, or null when
    // the cell is empty.
    for (const room& r : world())
        if (r.x == x && r.y == y && r.z == z)
            return &r;
    return nullptr;
}

const room* find_room_by_id(int id) {
    // Returns the first room with that id; check_world relies on this to spot duplicates.
    for (const room& r : world())
        if (r.id == id)
            return &r;
    return nullptr;
}

const room& start_room() {
    // The first table entry, the Village Square; moving another room to the front changes where
    // players start.
    return world().front();
}

const room* room_beyond(const room& from, const direction& d) {
    // Null when from has no exit that way, or when no room sits in the cell at the offset.
    if (!(from.exits & d.exit))
        return nullptr;
    return find_room(from.x + d.dx, from.y + d.dy, from.z + d.dz);
}

int check_world(std::string* err) {
    // Counts faults and appends one line per fault to *err, which must be non-null. Every exit
    // needs a room beyond it with the reverse exit: the South Gate's south-east exit reaches
    // Buttercup Meadow at (1, 2), which has north-west back. A consistent world gives 0.
    int faults = 0;
    for (const room& r : world()) {
        for (const direction& d : directions()) {
            if (!(r.exits & d.exit))
                continue;
            const room* there = room_beyond(r, d);
            if (!there || !(there->exits & reverse_exit(d.exit))) {
                faults++;
                *err += std::string("exit ") + d.word + " of '" + r.name +
                        "' has no room with the way back\n";
            }
        }
        // Ids must lie in 1 to 62; because find_room_by_id returns the first room with an id, only
        // the later copy of a duplicate counts as a fault.
        if (r.id < 1 || r.id > 62 || find_room_by_id(r.id) != &r) {
            faults++;
            *err += std::string("room '") + r.name + "' has a bad or duplicate id\n";
        }
    }
    return faults;
}

map_view view_around(const room& centre) {
    map_view v;
    // Cell [row][column] holds the room at (left + column, top + row) on the centre's z level
    // only; with the centre at (0, 0), cell [map_half][map_half] is the Village Square.
    int left = centre.x - map_half, top = centre.y - map_half, z = centre.z;
    auto at = [&](int row, int column) { return find_room(left + column, top + row, z); };

    for (int n = 0; n < map_span; n++) {
        for (int k = 0; k < map_span; k++) {
            const room* r = at(n, k);
            if (!r)
                continue;
            map_room& m = v.rooms[n][k];
            m.terrain = r->terrain;
            // Up and down exits cannot be drawn as links on one level, so they become flag_up and
            // flag_down on the cell; the Temple Steps get flag_up.
            m.flags = r->flags | (r->exits & exit_up ? flag_up : 0) |
                      (r->exits & exit_down ? flag_down : 0);
            m.id = r->id;
        }
    }
    // There is one more boundary row than cell rows: row n of vertical_links lies above cell row
    // n, so rows 0 and map_span compare against cells just outside the view, and an edge room with
    // a neighbour beyond it still shows the opening.
    for (int n = 0; n <= map_span; n++)
        for (int k = 0; k < map_span; k++)
            v.vertical_links[n][k] = link_between(at(n - 1, k), at(n, k), exit_south);
    // Column k of horizontal_links likewise lies left of cell column k and is judged by the left
    // room's east exit.
    for (int n = 0; n < map_span; n++)
        for (int k = 0; k <= map_span; k++)
            v.horizontal_links[n][k] = link_between(at(n, k - 1), at(n, k), exit_east);
    // Corners sit at grid vertices: nwse joins the upper-left and lower-right cells through the
    // upper-left room's south-east exit, and nesw joins the upper-right and lower-left cells
    // through the upper-right room's south-west exit. The South Gate and Buttercup Meadow give an
    // open nwse corner.
    for (int n = 0; n <= map_span; n++) {
        for (int k = 0; k <= map_span; k++) {
            v.nwse_corners[n][k] = diagonal_between(at(n - 1, k - 1), at(n, k), exit_southeast);
            v.nesw_corners[n][k] = diagonal_between(at(n - 1, k), at(n, k - 1), exit_southwest);
        }
    }
    return v;
}

std::string exit_names(int exits) {
    // Space-separated names in directions() order, using the alias where there is one, so
    // Buttercup Meadow gives "east west northwest"; a mask with no known exit gives "none".
    std::string out;
    for (const direction& d : directions()) {
        if (!(exits & d.exit))
            continue;
        if (!out.empty())
            out += ' ';
        out += d.alias ? d.alias : d.word;
    }
    return out.empty() ? "none" : out;
}

} // namespace sim

// Wire framing of game text and tagged messages, and the builders of every tag payload the
// simulator sends.
#pragma once

#include <string>
#include <vector>

namespace sim {

// ---- framing ------------------------------------------------------------------------------------

// Display text as it goes on the wire: every ';' doubled (ANSI escapes included, the client
// undoubles them before its color parser sees them) and every bare '\n' sent as "\r\n".
std::string wire_text(const std::string& text);

// ";s" NAME ";" DATA ";e" NAME ";". The client's decoder ends DATA at the first ';' and drops
// '\r', so both are replaced here (';' by ',') rather than sent malformed.
std::string tag(const std::string& name, const std::string& data);

// ";t" NAME ";": a tagged message with an empty payload.
std::string bare_tag(const std::string& name);

// Telnet IAC DONT ECHO (the client hides what is typed) and IAC DO ECHO (shows it again).
std::string telnet_dont_echo();
std::string telnet_do_echo();

// ---- the automap description --------------------------------------------------------------------

// Rooms across and down the client's map: the player's room sits in the middle.
constexpr int map_span = 11;
// Link codes between two neighbouring rooms, and the corner code that blocks a diagonal.
enum map_link {
    link_open = 0,
    link_doorway = 1,
    link_open_door = 2,
    link_locked_door = 3,
    link_wall = 4
};
constexpr int corner_blocked = 4;
// Room flags.
enum map_flag { flag_star = 1, flag_road = 2, flag_trail = 4, flag_up = 8, flag_down = 16 };

struct map_room {
    int terrain = 0; // 1..34, the client's terrain color
    int flags = 0;   // map_flag bits
    int id = 0;      // 0: no room here; otherwise the seed of its texture (1..63)
    int spare = 0;
};

// The 11 x 11 rooms around the player with the links between them, as the client's grid holds
// them. Rows run north to south, columns west to east.
struct map_view {
    map_room rooms[map_span][map_span] = {};
    // links[n][k] between room (row n - 1, column k) and (row n, column k); rows 0 and 11 are
    // the links across the top and bottom edge.
    int vertical_links[map_span + 1][map_span] = {};
    // links[n][k] between room (row n, column k - 1) and (row n, column k).
    int horizontal_links[map_span][map_span + 1] = {};
    // Corner (n, k) where rooms (n-1, k-1), (n-1, k), (n, k-1) and (n, k) meet: the code of the
    // northwest-southeast diagonal and of the northeast-southwest one.
    int nwse_corners[map_span + 1][map_span + 1] = {};
    int nesw_corners[map_span + 1][map_span + 1] = {};
};

// Movement letters (how the old picture slides away) and transition letters (a zoom square
// before the new picture).
constexpr char move_none = '@';
constexpr char move_north = 'A', move_east = 'B', move_south = 'C', move_west = 'D';
constexpr char move_northeast = 'E', move_southeast = 'F', move_southwest = 'G',
               move_northwest = 'H';
constexpr char transition_none = '@', transition_grow = 'A', transition_shrink = 'B';

// "map": the movement letter, then five blocks of lines, then the transition letter. Every value
// is sent as the character 64 + value. Block 1: 12 lines of 11 vertical link codes; block 2: 11
// lines of 12 horizontal link codes; block 2a: 12 lines of 12 northwest-southeast corner codes;
// block 2b: 12 lines of 12 northeast-southwest corner codes; block 3: 11 lines of 11 rooms, four
// characters each (terrain, flags, id, spare). Lines end in '\n'; none is ever empty, since the
// client skips blank lines.
std::string map_payload(const map_view& view, char movement, char transition);

// ---- status and panels --------------------------------------------------------------------------

struct vitals {
    int hp, hp_max, mana, mana_max, move, move_max;
};

// "hp": "hp hp_max mana mana_max move move_max", six decimal integers.
std::string hp_payload(const vitals& v);

// "xpp": up to eight per-mille values (1000 = full), separated by blanks.
std::string xpp_payload(const std::vector<int>& values);

// "enemyhp": "percent name"; an empty payload means no enemy.
std::string enemyhp_payload(int percent, const std::string& name);
std::string no_enemy_payload();

struct group_member {
    vitals v;
    std::string name; // ".Name." marks a follower, "-Name-" a pet listed below a separator
};
// "group": one line per member, "hp hp_max mana mana_max move move_max name", joined by '\n'.
std::string group_payload(const std::vector<group_member>& members);

// "skystate": "OVC terrain minute time-text" with the flags outdoors, sky visible and overcast
// as '0'/'1', the room's terrain, the minute of the game day (0..1439) and the clock text.
std::string skystate_payload(bool outdoors, bool sky_visible, bool overcast, int terrain,
                             int minute);
// The clock text of a game minute, "9:05 am".
std::string game_clock_text(int minute);

// Condition icons, in the client's order.
enum condition {
    cond_unarmed = 0,
    cond_asleep,
    cond_burning_hands,
    cond_shocking_grasp,
    cond_sickening_touch,
    condition_count
};
// "icons": five characters, '1' where the icon shows.
std::string icons_payload(const bool (&shown)[condition_count]);

// Exit bits of "dirs" (and of the client's compass).
enum exit_bit {
    exit_north = 1,
    exit_northeast = 2,
    exit_east = 4,
    exit_southeast = 8,
    exit_south = 16,
    exit_southwest = 32,
    exit_west = 64,
    exit_northwest = 128,
    exit_up = 256,
    exit_down = 512
};
// "dirs": "on XY" (the 10-bit exit mask as two letters, 'A' + high five bits, 'A' + low five
// bits) or "off".
std::string dirs_payload(bool enabled, int exits);

// "walkfail": the direction of the failed step, 0..7 = north, east, south, west, northeast,
// southeast, southwest, northwest.
std::string walkfail_payload(int direction);

// "b1".."b12": "label\ncommand"; a label alone empties the button.
std::string hint_button_payload(const std::string& label, const std::string& command);

// "bf1".."bf8": the caption of the function key (one line).
std::string fkey_payload(const std::string& caption);

// "window_create": five lines, "name\ntitle\ncolumns rows\ncommand\nflags" (flags: any of
// "noscroll", "nowrap", "menuonly"; may be empty).
std::string window_create_payload(const std::string& name, const std::string& title, int columns,
                                  int rows, const std::string& command, const std::string& flags);

// "sound": the sound's name inside the sound pack, such as "combat/hit1".
std::string sound_payload(const std::string& name);

// "config": "panel action", e.g. "hint_buttons flash".
std::string config_payload(const std::string& panel, const std::string& action);

// "event" with "colorflash": "colorflash RRGGBB RRGGBB ticks [RRGGBB ticks]..." — start color,
// then color/duration pairs the background fades through.
struct flash_step {
    int color; // 0xRRGGBB
    int ticks;
};
std::string colorflash_payload(int start_color, const std::vector<flash_step>& steps);

// Plain "event" words.
constexpr const char* event_kxpong = "kxpong";
constexpr const char* event_newcreate = "newcreate";
constexpr const char* event_logoff = "logoff";

// ---- whole sequences ----------------------------------------------------------------------------

// Channel text: ";schdiv;CHANNEL;echdiv;" text ";tchudiv;".
std::string channel_text(const std::string& channel, const std::string& text);
// Pop-up text: "append" (added to what the window shows) or "divert" (the window is refilled),
// each closed by its bare end tag.
std::string popup_append(const std::string& window, const std::string& text);
std::string popup_divert(const std::string& window, const std::string& text);

} // namespace sim

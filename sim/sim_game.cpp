// One game session of the simulator: the greeting check, the login, the scenario's opening and
// then the command loop with its timed events (combat rounds, the game clock, channel chatter).
#include "sim/sim_game.h"

#include "sim/sim_flood.h"
#include "sim/sim_log.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace sim {

namespace {

// A client that connects and says nothing is dropped after this long.
constexpr int greeting_timeout_ms = 30000;
// The client keeps its identity in a 34-byte buffer.
constexpr size_t identity_max_length = 33;
// A valid greeting is this prefix, then the identity, a space and client_version.
constexpr const char* greeting_prefix = "_Kestrel ";
// Placeholder identities the client makes for itself until the server assigns one.
constexpr const char* default_identity_prefix = "DFLT";
// Sent in the uuid tag only when the greeting's identity starts with default_identity_prefix, and
// always during the tag tour.
constexpr const char* assigned_uuid = "4be19c07d2f35a8e6c10f9b2a7d4e531";

// The refusal text in login_dialog repeats this 2..20 range, so keep the two in step.
constexpr size_t name_min_length = 2, name_max_length = 20;

// The clock tick: the sky moves on, resting heals, and now and then someone chats.
constexpr int sky_tick_ms = 30000;
// With 30000 ms ticks, a chatter line goes out every third tick, which is every 90 s of real time.
constexpr int chatter_every_ticks = 3;
// Game time: a day passes in 48 real minutes; play starts at 9 in the morning.
constexpr int real_seconds_per_game_minute = 2;
constexpr int game_start_minute = 9 * 60;
constexpr int minutes_per_day = 24 * 60;

// Flood: the same bytes every run, written in chunks of this size.
constexpr uint64_t flood_seed = 0x4b65737472656cULL;
constexpr size_t flood_chunk_bytes = 256 * 1024;
constexpr unsigned long long bytes_per_mb = 1024ULL * 1024ULL;

// Function keys F1..F8 arrive as "f01".."f08".
struct fkey {
    const char* caption;
    const char* command;
};
// Entry i becomes button tag bf(i+1), and key "f0(i+1)" runs its command. The f-key parser reads a
// single digit.
constexpr fkey fkeys[] = {
    {"Look", "look"},          {"Score", "score"},         {"Who", "who"},
    {"Rest", "rest"},          {"Inventory", "inventory"}, {"Journal", "journal"},
    {"Attack target", "kill"}, {"Flee combat", "flee"}};
constexpr int fkey_count = (int)(sizeof fkeys / sizeof fkeys[0]);

// Channel chatter, one line every few clock ticks.
struct chatter {
    const char* channel;
    const char* line;
};
// The lines rotate in order: tick 3 sends index 0, tick 6 index 1, tick 9 index 2, and tick 12
// index 0 again.
constexpr chatter chatter_lines[] = {
    {"chat",
     "\x1b[1m\x1b[35m[chat] Brannoc: Anyone heading into the Whisperwood tonight?\x1b[0m\n"},
    {"ooc", "\x1b[0m\x1b[36m[ooc] Sable: brb, kettle\x1b[0m\n"},
    {"auction", "\x1b[1m\x1b[33m[auction] Harl: Fine steel longsword, 90 gold. Smithy, east of the "
                "square.\x1b[0m\n"},
};
constexpr int chatter_count = (int)(sizeof chatter_lines / sizeof chatter_lines[0]);

const char* const banner =
    "\n\x1b[1m\x1b[32m            M  I  R  E     V  A  L  E\x1b[0m\n"
    "\x1b[0m\x1b[32m        where the old roads go under the water\x1b[0m\n\n";

// Strips spaces, tabs and carriage returns from both ends; for example, "  look\r" becomes "look".
// A line of only blanks becomes empty.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool valid_name(const std::string& s) {
    if (s.size() < name_min_length || s.size() > name_max_length)
        return false;
    // isalpha follows the C locale. The cast to unsigned char keeps bytes above 127 from reaching
    // it as negative values.
    return std::all_of(s.begin(), s.end(), [](char c) { return isalpha((unsigned char)c); });
}

// Lowercases everything, then raises the first letter; for example, "bRAN" becomes "Bran".
std::string capitalised(std::string s) {
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    if (!s.empty())
        s[0] = (char)toupper((unsigned char)s[0]);
    return s;
}

// Only terrain codes 5, 6 and 22 get the forest ambience; every other terrain gets the village
// one.
const char* area_sound(const room& r) {
    return r.terrain == 5 || r.terrain == 6 || r.terrain == 22 ? "ambient/forest"
                                                               : "ambient/village";
}

} // namespace

// started anchors game_minute, and the first clock tick comes 30000 ms after the session begins.
game_session::game_session(connection& link, const game_settings& settings)
    : link(link), settings(settings), started(clock_type::now()),
      next_sky_tick(started + std::chrono::milliseconds(sky_tick_ms)) {}

// Sends everything buffered in pending as one write. With nothing buffered, it only reports
// whether the link is still open. pending is cleared even when the send fails.
bool game_session::flush() {
    if (pending.empty())
        return link.is_open();
    bool ok = link.send(pending);
    pending.clear();
    return ok;
}

// The play scenario asks for a name; every other scenario logs in directly as autologin_name. The
// opening is flushed before any flood, so it reaches the client ahead of the flood bytes.
void game_session::run() {
    if (!check_greeting())
        return;
    if (settings.kind == scenario::play) {
        if (!login_dialog())
            return;
    } else {
        enter_game(settings.autologin_name, false);
    }
    if (settings.kind == scenario::tags)
        tag_tour();
    if (!flush())
        return;
    if (settings.kind == scenario::flood)
        flood();
    play_loop();
}

bool game_session::check_greeting() {
    std::string line;
    if (link.read_line(&line, greeting_timeout_ms) != connection::line_read) {
        log("no greeting line came, closing");
        return false;
    }
    // The client ends lines with "\r\n", so exactly one trailing '\r' is removed before matching.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::string prefix = greeting_prefix, suffix = std::string(" ") + client_version;
    // The strict > makes sure the identity between the prefix and the version is at least one byte
    // long.
    bool ok = line.size() > prefix.size() + suffix.size() &&
              line.compare(0, prefix.size(), prefix) == 0 &&
              line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (ok) {
        identity = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
        // The identity must fit the client's buffer, which holds at most 33 characters.
        ok = identity.size() <= identity_max_length;
    }
    if (!ok) {
        log("refused greeting '%s'", printable(line).c_str());
        out_text(std::string("This server speaks only to Kestrel ") + client_version +
                 "; closing the connection.\n");
        // The refusal is flushed before returning, so the client can read why it is being closed.
        flush();
        return false;
    }
    log("greeting from Kestrel %s, identity '%s'", client_version, printable(identity).c_str());
    return true;
}

bool game_session::ask(const std::string& prompt, std::string* answer) {
    out_text(prompt);
    if (!flush())
        return false;
    std::string line;
    // A timeout of -1 waits for ever, so login has no time limit. Only a closed link ends it.
    if (link.read_line(&line, -1) != connection::line_read) {
        log("client left during the login");
        return false;
    }
    *answer = trim(line);
    return true;
}

bool game_session::login_dialog() {
    out_text(banner);
    std::string answer;
    bool new_character = false;
    const char* prompt = "By what name do you wish to be known? ";
    for (;;) {
        if (!ask(prompt, &answer))
            return false;
        // "new" is recognised only once. If the player types "new" again at the second prompt, it
        // passes valid_name and creates a character named "New".
        if (!new_character && strcasecmp(answer.c_str(), "new") == 0) {
            new_character = true;
            out_tag("event", event_newcreate);
            out_text("\nA new adventurer! Welcome to the Vale.\n");
            prompt = "What name shall your new character bear? ";
            continue;
        }
        if (valid_name(answer))
            break;
        out_text("\nThat name is not allowed here: use 2 to 20 letters.\n");
    }
    std::string chosen = capitalised(answer);
    // Echo is turned off for the password and back on afterwards. The answer is read but never
    // checked, so any password logs in.
    out_raw(telnet_dont_echo());
    if (!ask(new_character ? "Choose a password: " : "Password: ", &answer))
        return false;
    out_raw(telnet_do_echo());
    out_text("\n");
    enter_game(chosen, new_character);
    return true;
}

void game_session::enter_game(const std::string& who, bool new_character) {
    name = who;
    playing = true;
    here = &start_room();
    log("%s logs in", printable(name).c_str());

    out_tag("login", name);
    // When the identity is shorter than the prefix, the compare sees the shorter text and reports
    // no match.
    if (identity.compare(0, strlen(default_identity_prefix), default_identity_prefix) == 0)
        out_tag("uuid", assigned_uuid);
    out_text("\n\x1b[1m\x1b[33mWelcome to Mire Vale, " + name + "!\x1b[0m\n" +
             "Type \x1b[1m\x1b[37mhelp\x1b[0m for the commands this little world knows.\n");
    for (int i = 0; i < fkey_count; i++)
        out_tag("bf" + std::to_string(i + 1), fkey_payload(fkeys[i].caption));
    out_tag("window_create", window_create_payload("who", "Who is online", 40, 12, "who", ""));
    out_tag("window_create",
            window_create_payload("score", "Character sheet", 48, 10, "score", "noscroll"));
    out_tag("window_create", window_create_payload("journal", "Adventure journal", 60, 10,
                                                   "journal", "menuonly nowrap"));
    send_group();
    send_vitals();
    out_tag("xpp", xpp_payload(experience));
    bool icons[condition_count] = {};
    out_tag("icons", icons_payload(icons));
    if (new_character) {
        out_tag("config", config_payload("hint_buttons", "flash"));
        out_text("\nThe flashing buttons on the right are hints: click one to try it.\n");
    }
    // Storing the opposite of the start room's outdoors value makes show_room's comparison differ,
    // so the first skystate is always sent.
    last_sky = {!here->sky.outdoors, false, false}; // force the first sky report
    show_room(move_none, transition_none);
    flush();
}

void game_session::tag_tour() {
    out_text("\n\x1b[1m\x1b[37m-- every tagged message the client understands --\x1b[0m\n");
    out_tag("uuid", assigned_uuid);
    out_tag("config", config_payload("hint_buttons", "flash"));
    out_tag("map", map_payload(view_around(*here), move_none, transition_shrink));
    out_tag("areaname", here->area);
    out_tag("dirs", dirs_payload(true, here->exits));
    out_text("You walk into the well. Ouch.\n");
    out_tag("walkfail", walkfail_payload(0));
    out_bare("combat");
    out_tag("enemyhp", enemyhp_payload(100, rat_name));
    out_tag("sound", sound_payload("combat/hit1"));
    out_tag("enemyhp", enemyhp_payload(35, rat_name));
    out_bare("ncombat");
    out_tag("enemyhp", no_enemy_payload());
    send_group();
    out_tag("xpp", xpp_payload({980, 640, 310, 150, 75}));
    out_tag("hp", hp_payload({71, 150, 12, 120, 30, 110}));
    bool icons[condition_count] = {};
    icons[cond_burning_hands] = true;
    out_tag("icons", icons_payload(icons));
    // 19 * 60 + 45 is minute 1185, a quarter to eight in the evening.
    out_tag("skystate", skystate_payload(true, true, true, here->terrain, 19 * 60 + 45));
    out_tag("event", colorflash_payload(0x000000, {{0xffffff, 3}, {0x000000, 12}}));
    out_bare("bclear");
    const std::vector<hint> twelve = {
        {"Look", "look"},           {"Score", "score"},     {"Who", "who"},
        {"Inventory", "inventory"}, {"Journal", "journal"}, {"Legend", "legend"},
        {"Rest", "rest"},           {"Stand", "stand"},     {"Time", "time"},
        {"Pray", "pray"},           {"Recall", "recall"},   {"Help", "help"}};
    // The twelve hints become tags b1..b12 through send_hints.
    send_hints(twelve);
    for (int i = 0; i < fkey_count; i++)
        out_tag("bf" + std::to_string(i + 1), fkey_payload(fkeys[i].caption));
    out_tag("window_create",
            window_create_payload("legend", "Map legend", 36, 9, "legend", "noscroll"));
    out_raw(popup_append("journal", "* Took the grand tour of the tags.\n"));
    out_raw(popup_divert("legend", "\x1b[1m\x1b[37mMap legend\x1b[0m\nGrey: cobbled road\n"
                                   "Green: meadow and wood\nBlue: deep water\n"));
    out_raw(channel_text("ooc", "\x1b[0m\x1b[36m[ooc] Sable: the tour guide is a simulator; be "
                                "nice to it\x1b[0m\n"));
    out_text("\x1b[1m\x1b[37m-- end of the tour --\x1b[0m\n");
    send_prompt();
}

void game_session::flood() {
    flood_text generator(flood_seed);
    // For example, flood_mb of 5 gives a target of 5,242,880 bytes.
    unsigned long long target = (unsigned long long)settings.flood_mb * bytes_per_mb;
    unsigned long long done = 0;
    auto began = clock_type::now();
    std::string chunk;
    while (done < target) {
        chunk.clear();
        // Each request is at most 256 KiB or what remains. generate finishes its current line or
        // tag, so done can end slightly above the target.
        generator.generate((size_t)std::min<unsigned long long>(flood_chunk_bytes, target - done),
                           &chunk);
        // Flood chunks go straight to link.send and bypass pending, so anything buffered should
        // already have been flushed.
        if (!link.send(chunk)) {
            log("client left during the flood after %llu bytes", done);
            return;
        }
        done += chunk.size();
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - began);
    log("flood of %llu bytes sent in %lld ms", done, (long long)ms.count());
    send_prompt();
    flush();
}

int game_session::ms_to_next_event() const {
    // A quiet game has no clock: nothing happens but what the client asks for.
    if (settings.kind == scenario::quiet && !fighting && !later_pending)
        return -1;
    // A quiet game ignores the sky tick, so its deadline comes only from combat or a delayed line.
    auto next = settings.kind == scenario::quiet ? clock_type::time_point::max() : next_sky_tick;
    if (fighting)
        next = std::min(next, next_round);
    if (later_pending)
        next = std::min(next, later_at);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - clock_type::now());
    // An event that is already due gives 0. read_line then only polls, and the loop runs the event
    // at once.
    return ms.count() < 0 ? 0 : (int)ms.count();
}

// How long a leaving player's connection is still read for lines sent with the quit.
constexpr int drain_after_quit_ms = 100;

void game_session::play_loop() {
    while (!leaving && link.is_open()) {
        std::string line;
        // A return of -1 from ms_to_next_event makes read_line block until a line arrives or the
        // link closes.
        connection::read_result r = link.read_line(&line, ms_to_next_event());
        if (r == connection::closed) {
            log("client closed the connection");
            return;
        }
        if (r == connection::line_read)
            handle_line(line);
        // Once the player is leaving, no timed event runs, so nothing is sent after the goodbye.
        if (!leaving)
            run_due_events();
    }
    // Lines the client sent together with the quit are still recorded, as a server would have
    // read them, though nothing answers them any more.
    if (leaving) {
        std::string line;
        // Each line read here still goes to the connection's record. The drain stops at the first
        // 100 ms without a line.
        while (link.is_open() &&
               link.read_line(&line, drain_after_quit_ms) == connection::line_read)
            ;
    }
}

void game_session::run_due_events() {
    auto now = clock_type::now();
    if (fighting && now >= next_round)
        combat_round();
    if (later_pending && now >= later_at) {
        later_pending = false;
        // The delayed line runs as nested, so it gets no extra leading newline.
        handle_line(later_line, true);
    }
    if (settings.kind != scenario::quiet && now >= next_sky_tick) {
        // The next tick is timed from now rather than from the missed deadline, so a late tick
        // pushes all later ones back.
        next_sky_tick = now + std::chrono::milliseconds(sky_tick_ms);
        sky_tick();
    }
    flush();
}

void game_session::handle_line(const std::string& raw, bool nested) {
    std::string line = trim(raw);
    size_t space = line.find(' ');
    std::string word = line.substr(0, space);
    std::string argument = space == std::string::npos ? "" : trim(line.substr(space + 1));

    // The client's own protocol lines.
    if (word == "kxping") {
        out_tag("event", event_kxpong);
        flush();
        return;
    }
    if (word == "kxlstatus") {
        log("layout report '%s'", printable(argument).c_str());
        return;
    }
    if (word == "kxlwindow") {
        // For example, "kxlwindow open who" adds "who" to open_windows. show_in_window and
        // add_journal consult that set.
        size_t gap = argument.find(' ');
        std::string action = argument.substr(0, gap);
        std::string window = gap == std::string::npos ? "" : argument.substr(gap + 1);
        if (action == "open")
            open_windows.insert(window);
        else if (action == "close")
            open_windows.erase(window);
        log("pop-up '%s' %s", printable(window).c_str(), printable(action).c_str());
        return;
    }

    if (line.empty()) {
        send_prompt();
        flush();
        return;
    }
    // The client's local echo ends without a line feed; the answer starts on a line of its own.
    if (!nested)
        out_text("\n");
    // For example, "f03" maps to fkeys[2] and runs "who" as a nested line.
    if (word.size() == 3 && word[0] == 'f' && word[1] == '0' && word[2] >= '1' &&
        word[2] < '1' + fkey_count) {
        handle_line(fkeys[word[2] - '1'].command, true);
        return;
    }
    if (const direction* d = find_direction(word)) {
        walk(*d);
        flush();
        return;
    }
    if (run_command(word, argument)) {
        flush();
        return;
    }
    // An unknown word gets "Huh?" and a fresh prompt.
    out_text("Huh?\n");
    send_prompt();
    flush();
}

// ---- what the player sees -----------------------------------------------------------------------

void game_session::send_prompt() {
    // For example, hp 71, mana 12 and move 30 give "<71hp 12m 30mv>". There is no line feed after
    // it, so the client's input follows on the same line.
    out_text("\n\x1b[0m\x1b[32m<" + std::to_string(self.hp) + "hp " + std::to_string(self.mana) +
             "m " + std::to_string(self.move) + "mv>\x1b[0m ");
}

void game_session::send_hints(const std::vector<hint>& hints) {
    for (size_t i = 0; i < hints.size(); i++)
        out_tag("b" + std::to_string(i + 1), hint_button_payload(hints[i].label, hints[i].command));
}

void game_session::send_group() {
    // The first member is the player with live vitals; the other three members are fixed.
    out_tag("group", group_payload({{self, name},
                                    {{120, 130, 40, 60, 80, 90}, "Brannoc"},
                                    {{18, 18, 30, 30, 40, 40}, ".Wisp."},
                                    {{30, 40, 0, 0, 55, 60}, "-Rex-"}}));
}

int game_session::game_minute() const {
    // A non-negative fixed_minute pins the clock, reduced to 0..1439.
    if (settings.fixed_minute >= 0)
        return settings.fixed_minute % minutes_per_day;
    auto s = std::chrono::duration_cast<std::chrono::seconds>(clock_type::now() - started).count();
    // For example, after 125 real seconds: 540 + 125 / 2 = 602, which is 10:02.
    return (int)((game_start_minute + s / real_seconds_per_game_minute) % minutes_per_day);
}

void game_session::send_sky() {
    // Recording last_sky lets show_room send a skystate only when outdoors, visible or overcast
    // changes.
    last_sky = here->sky;
    out_tag("skystate", skystate_payload(here->sky.outdoors, here->sky.visible, here->sky.overcast,
                                         here->terrain, game_minute()));
}

void game_session::show_room(char movement, char transition) {
    const room& r = *here;
    // Old hint buttons are cleared before the room's own hints are sent.
    out_bare("bclear");
    send_hints(r.hints);
    std::string text = "\x1b[1m\x1b[36m" + std::string(r.name) + "\x1b[0m\n\x1b[0m\x1b[37m" +
                       r.description + "\x1b[0m\n\x1b[0m\x1b[32m[Exits: " + exit_names(r.exits) +
                       "]\x1b[0m\n";
    // The room's mob is listed only once rat_back has passed.
    if (r.mob && clock_type::now() >= rat_back)
        text += std::string("\x1b[1m\x1b[33m") + r.mob + "\x1b[0m\n";
    out_text(text);
    out_tag("map", map_payload(view_around(r), movement, transition));
    out_tag("areaname", r.area);
    out_tag("dirs", dirs_payload(true, r.exits));
    if (r.sky.outdoors != last_sky.outdoors || r.sky.visible != last_sky.visible ||
        r.sky.overcast != last_sky.overcast)
        send_sky();
    send_prompt();
}

void game_session::walk(const direction& d) {
    if (fighting) {
        out_text("You are fighting for your life! Flee first.\n");
    } else if (resting) {
        out_text("You are resting; stand up first.\n");
    } else if (const room* to = room_beyond(*here, d)) {
        // A road costs 1 move and anything else costs 2. For example, with 1 move left, leaving a
        // non-road room fails.
        int cost = here->flags & flag_road ? 1 : 2;
        if (self.move < cost) {
            out_text("You are too exhausted to go on.\n");
        } else {
            self.move -= cost;
            // The ambient sound plays only when the area name changes, compared as text.
            bool new_area = strcmp(to->area, here->area) != 0;
            here = to;
            if (new_area)
                out_tag("sound", sound_payload(area_sound(*to)));
            send_vitals();
            char transition = d.exit == exit_up     ? transition_grow
                              : d.exit == exit_down ? transition_shrink
                                                    : transition_none;
            show_room(d.movement, transition);
            // show_room has already sent a prompt, so returning here avoids a second one.
            return;
        }
    } else {
        out_text("Alas, you cannot go that way.\n");
        // A negative walkfail means no walkfail tag is sent for that direction.
        if (d.walkfail >= 0)
            out_tag("walkfail", walkfail_payload(d.walkfail));
    }
    send_prompt();
}

void game_session::show_in_window(const std::string& window, const std::string& text) {
    // While the pop-up is open, the text goes into it; otherwise it prints in the main text.
    if (open_windows.count(window))
        out_raw(popup_divert(window, text));
    else
        out_text(text);
}

void game_session::add_journal(const std::string& entry) {
    journal.push_back(entry);
    // The entry is always kept; it is pushed live only while the journal pop-up is open.
    if (open_windows.count("journal"))
        out_raw(popup_append("journal", "* " + entry + "\n"));
}

// ---- the clock ----------------------------------------------------------------------------------

void game_session::sky_tick() {
    // Ticks before login do nothing, not even counting, so chatter timing starts from the first
    // tick after login.
    if (!playing)
        return;
    sky_ticks++;
    if (resting) {
        // Each tick of rest restores 15 hp, 20 move and 10 mana, each capped at its maximum.
        self.hp = std::min(self.hp_max, self.hp + 15);
        self.move = std::min(self.move_max, self.move + 20);
        self.mana = std::min(self.mana_max, self.mana + 10);
        send_vitals();
    }
    send_sky();
    if (sky_ticks % chatter_every_ticks == 0) {
        // For example, tick 6 gives (6 / 3 - 1) % 3 = 1, which is the ooc line.
        const chatter& c = chatter_lines[(sky_ticks / chatter_every_ticks - 1) % chatter_count];
        out_raw(channel_text(c.channel, c.line));
    }
}

} // namespace sim

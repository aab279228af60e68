// The game simulator's commands: the table of command words, combat with the plague rat, and
// what each command answers.
#include "sim/sim_game.h"

#include "sim/sim_log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace sim {

namespace {

// The plague rat of the deep wood: it fights in rounds and comes back a while after it dies.
constexpr int combat_round_ms = 1500;
constexpr int rat_respawn_ms = 30000;
constexpr int rat_max_hp = 40;
constexpr int rat_experience = 45;
constexpr int hits[] = {12, 9, 14, 11, 15};
constexpr int bites[] = {3, 0, 5, 2, 4};
constexpr int combat_pattern = (int)(sizeof hits / sizeof hits[0]);

// Experience values are per mille of the next level.
constexpr int level_per_mille = 1000;

// The "flash" command's background: a color no text of the game uses, held long enough (at
// 20 ms a tick) for a screenshot to catch it, then straight back to black.
constexpr int lightning_color = 0x3060C0;
constexpr int lightning_hold_ticks = 75;

std::string lower(std::string s) {
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

bool is_prefix_of(const std::string& word, const char* of) {
    return !word.empty() && word.size() <= strlen(of) &&
           strncasecmp(word.c_str(), of, word.size()) == 0;
}

} // namespace

const game_session::command_entry game_session::command_table[] = {
    {"look", 1, &game_session::cmd_look},
    {"inventory", 1, &game_session::cmd_inventory},
    {"kill", 1, &game_session::cmd_kill},
    {"help", 1, &game_session::cmd_help},
    {"time", 1, &game_session::cmd_time},
    {"out", 1, &game_session::cmd_out},
    {"who", 2, &game_session::cmd_who},
    {"score", 2, &game_session::cmd_score},
    {"say", 2, &game_session::cmd_say},
    {"stand", 2, &game_session::cmd_stand},
    {"wake", 2, &game_session::cmd_stand},
    {"sleep", 2, &game_session::cmd_rest},
    {"chat", 2, &game_session::cmd_chat},
    {"pray", 2, &game_session::cmd_pray},
    {"flee", 2, &game_session::cmd_flee},
    {"ring", 2, &game_session::cmd_ring},
    {"journal", 2, &game_session::cmd_journal},
    {"rest", 3, &game_session::cmd_rest},
    {"read", 3, &game_session::cmd_read},
    {"recall", 3, &game_session::cmd_recall},
    {"legend", 3, &game_session::cmd_legend},
    {"leave", 3, &game_session::cmd_out},
    {"version", 3, &game_session::cmd_version},
    {"list", 4, &game_session::cmd_list},
    {"listen", 5, &game_session::cmd_listen},
    {"quit", 4, &game_session::cmd_quit},
    {"flash", 3, &game_session::cmd_flash},
    {"probehints", 10, &game_session::cmd_probe_hints},
    {"channels", 8, &game_session::cmd_channels},
    {"chanflood", 9, &game_session::cmd_channel_flood},
    {"floodlines", 10, &game_session::cmd_flood_lines},
    {"dropdiverted", 12, &game_session::cmd_drop_diverted},
    {"mkwindow", 8, &game_session::cmd_make_window},
    {"appendto", 8, &game_session::cmd_append_to},
    {"dropappended", 12, &game_session::cmd_drop_appended},
    {"panelcfg", 8, &game_session::cmd_panel_config},
    {"later", 5, &game_session::cmd_later},
};

bool game_session::run_command(const std::string& word, const std::string& argument) {
    std::string key = lower(word);
    for (const command_entry& c : command_table) {
        if (key.size() >= c.min_length && is_prefix_of(key, c.word)) {
            (this->*c.handler)(argument);
            return true;
        }
    }
    return false;
}

// ---- combat -------------------------------------------------------------------------------------

void game_session::stop_combat() {
    fighting = false;
    out_bare("ncombat");
    out_tag("enemyhp", no_enemy_payload());
}

void game_session::combat_round() {
    out_text("\n"); // the prompt is still open on the last line
    int hit = hits[round % combat_pattern], bite = bites[round % combat_pattern];
    round++;
    enemy_hp -= hit;
    self.hp = std::max(1, self.hp - bite);
    out_text("\x1b[1m\x1b[32mYour slash wounds a plague rat.\x1b[0m\n");
    out_text(bite ? "\x1b[1m\x1b[31mA plague rat bites you!\x1b[0m\n"
                  : "A plague rat snaps at you and misses.\n");
    out_tag("sound", sound_payload("combat/hit1"));
    send_vitals();
    if (enemy_hp > 0) {
        out_tag("enemyhp", enemyhp_payload(enemy_hp * 100 / rat_max_hp, rat_name));
        next_round = clock_type::now() + std::chrono::milliseconds(combat_round_ms);
    } else {
        out_text("\x1b[1m\x1b[31mA plague rat is DEAD!!\x1b[0m\nYou gain " +
                 std::to_string(rat_experience) + " experience points.\n");
        stop_combat();
        out_tag("sound", sound_payload("combat/death"));
        rat_back = clock_type::now() + std::chrono::milliseconds(rat_respawn_ms);
        experience[0] += rat_experience;
        if (experience[0] >= level_per_mille) {
            experience[0] -= level_per_mille;
            out_text("\x1b[1m\x1b[33mYou raise a level!\x1b[0m\n");
            out_tag("event", colorflash_payload(0x000000, {{0x806010, 6}, {0x000000, 30}}));
        }
        out_tag("xpp", xpp_payload(experience));
        add_journal("Slew a plague rat in the Whisperwood.");
    }
    send_group();
    send_prompt();
}

// ---- commands -----------------------------------------------------------------------------------

void game_session::cmd_look(const std::string&) {
    show_room(move_none, transition_none);
}

void game_session::cmd_who(const std::string&) {
    std::string list = "\x1b[1m\x1b[37mAdventurers in Mire Vale\x1b[0m\n------------------------\n";
    list += "[12 Ranger ] " + name + " the Wanderer\n";
    list += "[31 Cleric ] Brannoc of the Quiet Lady\n";
    list += "[ 7 Thief  ] Sable\n";
    list += "3 adventurers are online.\n";
    show_in_window("who", list);
    send_prompt();
}

void game_session::cmd_score(const std::string&) {
    show_in_window("score", "\x1b[1m\x1b[37m" + name + " the Wanderer\x1b[0m, level 12 ranger\n" +
                                "Hit points " + std::to_string(self.hp) + "/" +
                                std::to_string(self.hp_max) + "   Mana " +
                                std::to_string(self.mana) + "/" + std::to_string(self.mana_max) +
                                "   Movement " + std::to_string(self.move) + "/" +
                                std::to_string(self.move_max) + "\n" + "Experience " +
                                std::to_string(experience[0] / 10) +
                                "% of the way to level 13\nGold 214   Alignment: neutral good\n");
    send_prompt();
}

void game_session::cmd_inventory(const std::string&) {
    out_text("You are carrying:\n  a worn leather satchel\n  three strips of dried meat\n"
             "  a tinderbox\nYou are wielding a notched short sword.\n");
    send_prompt();
}

void game_session::cmd_journal(const std::string&) {
    std::string text = "\x1b[1m\x1b[37mAdventure journal\x1b[0m\n";
    if (journal.empty())
        text += "Nothing noteworthy has happened yet.\n";
    for (const std::string& entry : journal)
        text += "* " + entry + "\n";
    show_in_window("journal", text);
    send_prompt();
}

void game_session::cmd_legend(const std::string&) {
    show_in_window("legend", "\x1b[1m\x1b[37mMap legend\x1b[0m\nGrey: cobbled road\n"
                             "Green: meadow and wood\nBlue: deep water\n"
                             "Star: the village square\nGreen bar: a door\n");
    send_prompt();
}

void game_session::cmd_rest(const std::string&) {
    if (fighting) {
        out_text("Rest? Now? The rat disagrees.\n");
    } else if (resting) {
        out_text("You are already resting.\n");
    } else {
        resting = true;
        out_text("You lie down and close your eyes.\n");
        bool icons[condition_count] = {};
        icons[cond_asleep] = true;
        out_tag("icons", icons_payload(icons));
    }
    send_prompt();
}

void game_session::cmd_stand(const std::string&) {
    if (!resting) {
        out_text("You are already standing.\n");
    } else {
        resting = false;
        out_text("You stand up, stretching.\n");
        bool icons[condition_count] = {};
        out_tag("icons", icons_payload(icons));
    }
    send_prompt();
}

void game_session::cmd_kill(const std::string& target) {
    bool rat_here = here->mob && clock_type::now() >= rat_back;
    if (fighting) {
        out_text("You are doing your best already!\n");
    } else if (!rat_here || (!target.empty() && !is_prefix_of(target, "rat") &&
                             !is_prefix_of(target, "plague"))) {
        out_text("They aren't here.\n");
    } else {
        if (resting) {
            resting = false;
            bool icons[condition_count] = {};
            out_tag("icons", icons_payload(icons));
            out_text("You scramble to your feet.\n");
        }
        fighting = true;
        enemy_hp = rat_max_hp;
        round = 0;
        next_round = clock_type::now() + std::chrono::milliseconds(combat_round_ms);
        out_bare("combat");
        out_tag("enemyhp", enemyhp_payload(100, rat_name));
        out_tag("sound", sound_payload("combat/swing"));
        out_text("You attack a plague rat!\n");
    }
    send_prompt();
}

void game_session::cmd_flee(const std::string&) {
    if (!fighting) {
        out_text("You aren't fighting anyone.\n");
        send_prompt();
        return;
    }
    out_text("You flee head over heels!\n");
    stop_combat();
    for (const direction& d : directions()) {
        if (room_beyond(*here, d)) {
            walk(d);
            return;
        }
    }
    send_prompt();
}

void game_session::cmd_say(const std::string& text) {
    if (text.empty())
        out_text("Say what?\n");
    else
        out_text("\x1b[0m\x1b[36mYou say '" + text + "'\x1b[0m\n");
    send_prompt();
}

void game_session::cmd_chat(const std::string& text) {
    if (text.empty())
        out_text("Chat what?\n");
    else
        out_raw(channel_text("chat", "\x1b[1m\x1b[35m[chat] " + name + ": " + text + "\x1b[0m\n"));
    send_prompt();
}

void game_session::cmd_pray(const std::string&) {
    if (here->terrain == 13) {
        out_text("A feeling of deep peace washes over you.\n");
        out_tag("event", colorflash_payload(0x000000, {{0x604810, 8}, {0x000000, 25}}));
        out_tag("sound", sound_payload("ambient/choir"));
        self.mana = self.mana_max;
        send_vitals();
    } else {
        out_text("You mutter a prayer. The Quiet Lady is far away.\n");
    }
    send_prompt();
}

// The answer's text comes after the flash and is bright blue, which nothing else sends: once it
// is on the screen the flash has been received too.
void game_session::cmd_flash(const std::string&) {
    out_tag("event", colorflash_payload(0x000000, {{lightning_color, 0},
                                                   {lightning_color, lightning_hold_ticks},
                                                   {0x000000, 0}}));
    out_text("\x1b[1m\x1b[34mLightning splits the sky!\x1b[0m\n");
    send_prompt();
}

// The rest of the line goes back as the panel command "config", then a line that says so.
void game_session::cmd_panel_config(const std::string& words) {
    out_tag("config", words);
    out_text("Panel command sent.\n");
    send_prompt();
}

// "MS COMMAND...": COMMAND runs MS milliseconds from now (at most a minute), as if typed then;
// what a client does while its player is elsewhere can be seen. One command waits at a time.
void game_session::cmd_later(const std::string& words) {
    const size_t gap = std::min(words.find(' '), words.size());
    const int ms = std::max(0, std::min(atoi(words.substr(0, gap).c_str()), 60000));
    later_line = gap < words.size() ? words.substr(gap + 1) : "";
    later_at = clock_type::now() + std::chrono::milliseconds(ms);
    later_pending = !later_line.empty();
    out_text("Later, then.\n");
    send_prompt();
}

// Hint 1 sends an ordinary word; hints 2 and 3 send what would be client commands if typed.
void game_session::cmd_probe_hints(const std::string&) {
    out_bare("bclear");
    send_hints({{"Probe", "probe hint"}, {"Leave", "//quit"}, {"Debug", "//debuglevel 3"}});
    out_text("Three probe hints are up.\n");
    send_prompt();
}

// Words "name:color": one line on channel name in the SGR color given (30..37, normal weight);
// the name "main" writes its line with no diversion at all.
void game_session::cmd_channels(const std::string& words) {
    size_t at = 0;
    while (at < words.size()) {
        const size_t end = std::min(words.find(' ', at), words.size());
        const std::string word = words.substr(at, end - at);
        at = end + 1;
        const size_t colon = word.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        const std::string channel = word.substr(0, colon);
        const std::string line =
            "\x1b[0m\x1b[" + word.substr(colon + 1) + "m[" + channel + "] test line\x1b[0m\n";
        if (channel == "main")
            out_text(line);
        else
            out_raw(channel_text(channel, line));
    }
    send_prompt();
}

// count channel names, one short line each: a client must not open a tab for every one.
void game_session::cmd_channel_flood(const std::string& count) {
    const int n = std::max(0, std::min(atoi(count.c_str()), 100000));
    for (int i = 0; i < n; i++) {
        char name[16];
        snprintf(name, sizeof name, "f%05d", i);
        out_raw(channel_text(name, "x\n"));
    }
    out_text("Flood of " + std::to_string(n) + " channels sent.\n");
    send_prompt();
}

// count numbered lines of plain game text in one chunk, "Flood line 1 of N" to "Flood line N of
// N": what a flood leaves of them can be counted.
void game_session::cmd_flood_lines(const std::string& count) {
    const int n = std::max(0, std::min(atoi(count.c_str()), 100000));
    const std::string of = " of " + std::to_string(n) + "\n";
    for (int i = 1; i <= n; i++)
        out_text("Flood line " + std::to_string(i) + of);
    send_prompt();
}

// A diversion the server never ends: the connection drops in the middle of it.
void game_session::cmd_drop_diverted(const std::string&) {
    out_tag("chdiv", "chat");
    out_text("\x1b[1m\x1b[35m[chat] Sable: half a sent");
    flush();
    log("%s dropped in a diversion", printable(name).c_str());
    leaving = true;
}

// "NAME COLUMNS ROWS FLAGS...": a pop-up window titled "NAME window" whose command is NAME.
void game_session::cmd_make_window(const std::string& words) {
    std::string name, columns = "0", rows = "0", flags;
    size_t at = 0;
    for (int field = 0; at < words.size(); field++) {
        const size_t end = field < 3 ? std::min(words.find(' ', at), words.size()) : words.size();
        const std::string word = words.substr(at, end - at);
        at = end + 1;
        if (field == 0)
            name = word;
        else if (field == 1)
            columns = word;
        else if (field == 2)
            rows = word;
        else
            flags = word;
    }
    out_tag("window_create", window_create_payload(name, name + " window", atoi(columns.c_str()),
                                                   atoi(rows.c_str()), name, flags));
    send_prompt();
}

// "NAME TEXT": text appended to the pop-up NAME in bright blue (as the "flash" answer: no other
// text of the game has that color), without a line feed: the end of an append brings the pane's
// last line to its top edge, and that is then this text.
void game_session::cmd_append_to(const std::string& words) {
    const size_t gap = std::min(words.find(' '), words.size());
    const std::string text = gap < words.size() ? words.substr(gap + 1) : "";
    out_raw(popup_append(words.substr(0, gap), "\x1b[1m\x1b[34m" + text + "\x1b[0m"));
    send_prompt();
}

// An "append" the server never ends: the connection drops in the middle of it.
void game_session::cmd_drop_appended(const std::string& window) {
    out_tag("append", window);
    out_text("half an appended line");
    flush();
    log("%s dropped in an append", printable(name).c_str());
    leaving = true;
}

void game_session::cmd_ring(const std::string&) {
    if (here->id != 12) {
        out_text("There is nothing here to ring.\n");
    } else {
        out_text("\x1b[1m\x1b[33mBONG! BONG! BONG!\x1b[0m The whole tower shakes.\n");
        out_tag("sound", sound_payload("ambient/bell"));
        out_raw(channel_text(
            "gossip", "\x1b[0m\x1b[32m[gossip] Brannoc: Who is ringing that bell?\x1b[0m\n"));
    }
    send_prompt();
}

void game_session::cmd_read(const std::string&) {
    if (here->id != 1)
        out_text("There is nothing here to read.\n");
    else
        out_text("The notice reads:\n  \x1b[1m\x1b[37mREWARD\x1b[0m for ridding the Whisperwood of "
                 "its plague rats.\n  Apply to the temple; no questions asked.\n");
    send_prompt();
}

void game_session::cmd_list(const std::string&) {
    if (here->id != 9)
        out_text("You can't do that here.\n");
    else
        out_text("Harl grunts and points at the rack:\n  a short sword      30 gold\n"
                 "  a longsword        90 gold\n  a round shield     25 gold\n");
    send_prompt();
}

void game_session::cmd_listen(const std::string&) {
    if (here->terrain == 28) {
        out_text("The mill wheel groans over the rushing water.\n");
        out_tag("sound", sound_payload("ambient/river"));
    } else {
        out_text("You hear nothing unusual.\n");
    }
    send_prompt();
}

void game_session::cmd_recall(const std::string&) {
    if (fighting || resting) {
        out_text("You cannot concentrate enough.\n");
        send_prompt();
        return;
    }
    out_text("You pray for transport home and the world blurs around you.\n");
    out_tag("sound", sound_payload("magic/recall"));
    self.mana = std::max(0, self.mana - 10);
    here = &start_room();
    send_vitals();
    show_room(move_none, transition_grow);
}

void game_session::cmd_out(const std::string&) {
    if (!here->indoors) {
        out_text("You are not inside anything.\n");
        send_prompt();
        return;
    }
    for (const direction& d : directions()) {
        if (room_beyond(*here, d)) {
            walk(d);
            return;
        }
    }
    out_text("There is no way out!\n");
    send_prompt();
}

void game_session::cmd_time(const std::string&) {
    out_text("It is " + game_clock_text(game_minute()) + " in the Vale.\n");
    send_sky();
    send_prompt();
}

void game_session::cmd_help(const std::string&) {
    out_text("\x1b[1m\x1b[37mCommands\x1b[0m\n"
             "  north east south west up down (n e s w u d), ne nw se sw, out\n"
             "  look  who  score  inventory  journal  legend  time\n"
             "  rest  stand  kill <target>  flee  pray  recall  ring  read  list  listen\n"
             "  say <text>  chat <text>  help  version  flash  quit\n");
    send_prompt();
}

void game_session::cmd_version(const std::string&) {
    out_text(std::string("Mire Vale game simulator for Kestrel ") + client_version + ".\n");
    send_prompt();
}

// "quit -check" only asks whether quitting would work (the client asks before it shows its logoff
// warning); the player stays. Any other quit leaves.
void game_session::cmd_quit(const std::string& argument) {
    if (lower(argument) == "-check") {
        out_text("You may quit here.\n");
        send_prompt();
        return;
    }
    out_text("Fare you well, " + name + ". Come back soon!\n");
    out_tag("event", event_logoff);
    flush();
    log("%s quits", printable(name).c_str());
    leaving = true;
}

} // namespace sim

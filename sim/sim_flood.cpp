// Flood text for benchmarks: colored game text with ANSI escapes every few characters and a
// tagged message every few lines, the same bytes for the same seed.
#include "sim/sim_flood.h"

#include "sim/sim_payloads.h"
#include "sim/sim_world.h"

#include <cstdio>

namespace sim {

namespace {

// Visible characters between color changes, and per line.
constexpr int color_run_min = 7, color_run_spread = 7; // 7..13, about 10
// Each line aims for 40..99 visible characters, since below(60) gives 0..59. The word loop stops
// only once it has passed that target, so a line can run one word longer.
constexpr int line_length_min = 40, line_length_spread = 60;
// Lines between two tags: 3..7, about 5.
constexpr int tag_gap_min = 3, tag_gap_spread = 5;
// One word in this many carries a literal semicolon, sent doubled.
constexpr int semicolon_odds = 50;
// Game minutes the sky advances per tag.
constexpr int minutes_per_tag = 3;

// Each word is picked evenly by below(word_count). Adding, removing or reordering words changes
// the bytes a given seed produces.
const char* const words[] = {
    "the",    "rat",     "bites",   "you",      "and",     "misses",  "a",       "gust",
    "of",     "wind",    "rattles", "shutters", "Brannoc", "casts",   "healing", "light",
    "on",     "Sable",   "mill",    "wheel",    "groans",  "under",   "river",   "mist",
    "your",   "blade",   "glints",  "as",       "dusk",    "settles", "over",    "Mossbridge",
    "goblin", "shrieks", "flees",   "north",    "coins",   "scatter", "across",  "cobbles",
};
constexpr int word_count = (int)(sizeof words / sizeof words[0]);

// add_tag indexes these three arrays with a literal below(4), so each must keep exactly four
// entries.
const char* const enemies[] = {"a plague rat", "a mangy goblin", "the mire troll", "a swamp adder"};
const char* const sounds[] = {"combat/hit1", "combat/swing", "ambient/forest", "combat/death"};
const char* const channels[] = {"chat", "ooc", "gossip", "auction"};

} // namespace

// lines_until_tag starts at 3, so the first tag comes after three lines. The game clock starts at
// minute 480 of the 1440-minute day.
flood_text::flood_text(uint64_t seed) : state(seed), lines_until_tag(tag_gap_min), minute(480) {}

// splitmix64: tiny, fast and the same on every platform.
uint64_t flood_text::next() {
    // The state moves on by a fixed constant at every call. The output therefore depends only on
    // the seed and on how many draws came before it.
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

int flood_text::below(int n) {
    // Returns 0..n-1. For n of 0 or 1 it returns 0 without taking a draw, so the sequence does not
    // advance.
    return n <= 1 ? 0 : (int)(next() % (uint64_t)n);
}

void flood_text::add_line(std::string* out) {
    std::string line;
    int length = line_length_min + below(line_length_spread);
    // next_color starts at 0, so every line opens with a color escape before its first word.
    int visible = 0, next_color = 0;
    while (visible < length) {
        if (visible >= next_color) {
            // Draws are taken one per statement so every compiler makes the same bytes.
            int bold = below(2);
            int color = 1 + below(7);
            char esc[16];
            // The longest escape is 9 bytes plus the terminator, which fits in esc. Escape bytes
            // are not counted in visible.
            snprintf(esc, sizeof esc, "\x1b[%dm\x1b[3%dm", bold, color);
            line += esc;
            // The next color change comes after another 7..13 visible characters, counted in whole
            // words.
            next_color = visible + color_run_min + below(color_run_spread);
        }
        std::string word = words[below(word_count)];
        if (below(semicolon_odds) == 0)
            word += ';';
        line += word + ' ';
        // visible counts the word, any added semicolon, and the trailing space.
        visible += (int)word.size() + 1;
    }
    line += "\x1b[0m\n";
    *out += wire_text(line);
}

void flood_text::add_tag(std::string* out) {
    // The clock advances on every tag, whichever tag is chosen, and wraps back to 0 after minute
    // 1439.
    minute = (minute + minutes_per_tag) % 1440;
    switch (below(10)) {
    case 0:
        *out += tag("hp", hp_payload({below(150) + 1, 150, below(120), 120, below(110), 110}));
        break;
    case 1:
        *out += tag("xpp", xpp_payload({900 - below(100), 600 - below(200), below(300)}));
        break;
    case 2: {
        // percent is drawn in a statement of its own because the order in which function arguments
        // are evaluated is unspecified.
        int percent = below(101);
        *out += tag("enemyhp", enemyhp_payload(percent, enemies[below(4)]));
        break;
    }
    case 3:
        *out += tag("skystate", skystate_payload(true, true, below(4) == 0, 3, minute));
        break;
    case 4: {
        bool shown[condition_count] = {};
        shown[below(condition_count)] = true;
        *out += tag("icons", icons_payload(shown));
        break;
    }
    case 5: {
        // The room is drawn before the map's second argument. The areaname tag always follows the
        // map of the same room.
        const room& r = rooms()[(size_t)below((int)rooms().size())];
        *out += tag("map", map_payload(view_around(r), (char)('A' + below(8)), transition_none));
        *out += tag("areaname", r.area);
        break;
    }
    case 6:
        *out += channel_text(channels[below(4)], "Someone chats 'anyone for the Whisperwood?'\n");
        break;
    case 7:
        *out += tag("sound", sound_payload(sounds[below(4)]));
        break;
    case 8:
        *out += tag("dirs", dirs_payload(true, below(1024)));
        break;
    default:
        *out += tag("group", group_payload({{{below(150) + 1, 150, 88, 120, 97, 110}, "Aria"},
                                            {{120, 130, 40, 60, below(90), 90}, "Brannoc"},
                                            {{30, 40, 0, 0, 55, 60}, "-Rex-"}}));
        break;
    }
}

void flood_text::generate(size_t bytes, std::string* out) {
    size_t start = out->size();
    // Only bytes added in this call count toward the target. The last line or tag can overshoot
    // it.
    while (out->size() - start < bytes) {
        // This is a post-decrement test. Starting from 3, the counter runs 3, 2, 1 through three
        // lines, then 0 triggers the tag.
        if (lines_until_tag-- <= 0) {
            add_tag(out);
            // After each tag, 3..7 lines follow before the next tag.
            lines_until_tag = tag_gap_min + below(tag_gap_spread);
        } else {
            add_line(out);
        }
    }
}

} // namespace sim

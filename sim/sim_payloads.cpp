// Wire framing of game text and tagged messages, and the builders of every tag payload the
// simulator sends.
#include "sim/sim_payloads.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {

// Telnet bytes.
constexpr char telnet_iac = (char)255;
// These are the standard telnet command bytes: IAC introduces a command, DO and DONT are the
// request, and 1 is the ECHO option.
constexpr char telnet_do = (char)253;
constexpr char telnet_dont = (char)254;
constexpr char telnet_echo = 1;

// Map characters carry 64 + value; values stay below 63 so no character reaches DEL.
constexpr int map_char_base = 64;
// With the base of 64, the highest value, 62, becomes '~' (126).
constexpr int map_value_max = 62;

// The client keeps at most eight experience values and five icons.
constexpr size_t xpp_values_max = 8;

// Out-of-range values are sent as 0, the character '@', so a bad code never puts a control byte or
// DEL into a map line.
char map_char(int value) {
    if (value < 0 || value > map_value_max)
        value = 0;
    return (char)(map_char_base + value);
}

// Payload text must not close the message early or lose bytes in the client's decoder.
std::string clean_data(const std::string& data) {
    // For example, "a;b\r\n" becomes "a,b\n".
    std::string out;
    out.reserve(data.size());
    for (char c : data) {
        if (c == ';')
            out += ',';
        else if (c != '\r')
            out += c;
    }
    return out;
}

// The mask keeps only the low 24 bits, so the result is always six hex digits and fits buf;
// 0x1ff8800 gives "ff8800".
std::string hex_color(int color) {
    char buf[8];
    snprintf(buf, sizeof buf, "%06x", color & 0xffffff);
    return buf;
}

} // namespace

// For example, "a;b\n" becomes "a;;b\r\n". A '\n' already preceded by '\r' is left alone, so text
// that carries "\r\n" does not turn into "\r\r\n". The reserve adds an eighth for the inserted
// bytes.
std::string wire_text(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    char previous = 0;
    for (char c : text) {
        if (c == ';')
            out += ";;";
        else if (c == '\n' && previous != '\r')
            out += "\r\n";
        else
            out += c;
        previous = c;
    }
    return out;
}

std::string tag(const std::string& name, const std::string& data) {
    // Only the data is cleaned; the name is inserted as given.
    return ";s" + name + ";" + clean_data(data) + ";e" + name + ";";
}

std::string bare_tag(const std::string& name) {
    return ";t" + name + ";";
}

std::string telnet_dont_echo() {
    return std::string{telnet_iac, telnet_dont, telnet_echo};
}
std::string telnet_do_echo() {
    return std::string{telnet_iac, telnet_do, telnet_echo};
}

std::string map_payload(const map_view& view, char movement, char transition) {
    // The payload is built in the order the client reads it: the movement letter, blocks 1, 2, 2a,
    // 2b and 3, then the transition letter. With map_span 11 that is 12 + 11 + 12 + 12 + 11 = 58
    // lines, and each room line is 44 characters long.
    std::string out(1, movement);
    // The <= bounds take in the extra edge row or column that each link and corner array holds.
    for (int n = 0; n <= map_span; n++) { // block 1
        for (int k = 0; k < map_span; k++)
            out += map_char(view.vertical_links[n][k]);
        out += '\n';
    }
    for (int n = 0; n < map_span; n++) { // block 2
        for (int k = 0; k <= map_span; k++)
            out += map_char(view.horizontal_links[n][k]);
        out += '\n';
    }
    for (int n = 0; n <= map_span; n++) { // block 2a
        for (int k = 0; k <= map_span; k++)
            out += map_char(view.nwse_corners[n][k]);
        out += '\n';
    }
    for (int n = 0; n <= map_span; n++) { // block 2b
        for (int k = 0; k <= map_span; k++)
            out += map_char(view.nesw_corners[n][k]);
        out += '\n';
    }
    for (int n = 0; n < map_span; n++) { // block 3
        for (int k = 0; k < map_span; k++) {
            const map_room& r = view.rooms[n][k];
            out += map_char(r.terrain);
            out += map_char(r.flags);
            out += map_char(r.id);
            out += map_char(r.spare);
        }
        out += '\n';
    }
    out += transition;
    return out;
}

std::string hp_payload(const vitals& v) {
    char buf[96];
    snprintf(buf, sizeof buf, "%d %d %d %d %d %d", v.hp, v.hp_max, v.mana, v.mana_max, v.move,
             v.move_max);
    return buf;
}

std::string xpp_payload(const std::vector<int>& values) {
    std::string out;
    // Values past the eighth are dropped, and an empty vector gives an empty payload.
    for (size_t i = 0; i < values.size() && i < xpp_values_max; i++) {
        if (i)
            out += ' ';
        out += std::to_string(values[i]);
    }
    return out;
}

std::string enemyhp_payload(int percent, const std::string& name) {
    return std::to_string(percent) + " " + name;
}

std::string no_enemy_payload() {
    return "";
}

std::string group_payload(const std::vector<group_member>& members) {
    std::string out;
    for (size_t i = 0; i < members.size(); i++) {
        // Lines are joined by '\n', not ended by it, so the last member has none.
        if (i)
            out += '\n';
        out += hp_payload(members[i].v) + " " + members[i].name;
    }
    return out;
}

std::string game_clock_text(int minute) {
    // Any integer is first folded into 0..1439, negatives included: -1 becomes 1439, shown as
    // "11:59 pm". Hour 0 shows as 12, so minute 0 is "12:00 am" and minute 725 is "12:05 pm".
    minute = ((minute % 1440) + 1440) % 1440;
    int hour = minute / 60;
    int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    char buf[32];
    snprintf(buf, sizeof buf, "%d:%02d %s", hour12, minute % 60, hour < 12 ? "am" : "pm");
    return buf;
}

std::string skystate_payload(bool outdoors, bool sky_visible, bool overcast, int terrain,
                             int minute) {
    std::string out;
    out += outdoors ? '1' : '0';
    out += sky_visible ? '1' : '0';
    out += overcast ? '1' : '0';
    out += " " + std::to_string(terrain) + " " + std::to_string(minute) + " " +
           game_clock_text(minute);
    return out;
}

std::string icons_payload(const bool (&shown)[condition_count]) {
    std::string out;
    // There is one character per condition in enum order, so the payload is always condition_count
    // characters long.
    for (bool s : shown)
        out += s ? '1' : '0';
    return out;
}

std::string dirs_payload(bool enabled, int exits) {
    if (!enabled)
        return "off";
    // Only the ten exit bits are kept. For example, north, east and up give 1 + 4 + 256 = 261; 261
    // >> 5 = 8 gives 'I' and 261 & 31 = 5 gives 'F', so the payload is "on IF". Each letter stays
    // within 'A'..'`'.
    exits &= 0x3ff;
    std::string out = "on ";
    out += (char)('A' + (exits >> 5));
    out += (char)('A' + (exits & 31));
    return out;
}

std::string walkfail_payload(int direction) {
    return std::to_string(direction);
}

std::string hint_button_payload(const std::string& label, const std::string& command) {
    return label + "\n" + command;
}

std::string fkey_payload(const std::string& caption) {
    return caption;
}

std::string window_create_payload(const std::string& name, const std::string& title, int columns,
                                  int rows, const std::string& command, const std::string& flags) {
    return name + "\n" + title + "\n" + std::to_string(columns) + " " + std::to_string(rows) +
           "\n" + command + "\n" + flags;
}

std::string sound_payload(const std::string& name) {
    return name;
}

std::string config_payload(const std::string& panel, const std::string& action) {
    return panel + " " + action;
}

std::string colorflash_payload(int start_color, const std::vector<flash_step>& steps) {
    // Each color goes through hex_color, so a start of 0xff0000 and the step {0x000000, 5} give
    // "colorflash ff0000 000000 5".
    std::string out = "colorflash " + hex_color(start_color);
    for (const flash_step& s : steps)
        out += " " + hex_color(s.color) + " " + std::to_string(s.ticks);
    return out;
}

std::string channel_text(const std::string& channel, const std::string& text) {
    // The channel name goes through the cleaning in tag and the text through the doubling in
    // wire_text, and the bare end tag closes the diversion.
    return tag("chdiv", channel) + wire_text(text) + bare_tag("chudiv");
}

std::string popup_append(const std::string& window, const std::string& text) {
    return tag("append", window) + wire_text(text) + bare_tag("unappend");
}

std::string popup_divert(const std::string& window, const std::string& text) {
    return tag("divert", window) + wire_text(text) + bare_tag("undivert");
}

} // namespace sim

// The texts of the client's own commands and the local echo.
#include "app/client_command_texts.h"

#include <cstdio>

// A line is echoed only when all three hold.
bool local_echo_wanted(bool echo, bool local_echo_on, bool input_visible) {
    return echo && local_echo_on && input_visible;
}

std::vector<styled_text> local_echo_text(const char* line, bool separator_on) {
    // A null line echoes as an empty one.
    if (!line)
        line = "";
    // For example, "look" with the separator on gives "\n\n", ">", "look", "<" and the dash line;
    // with the separator off, or for an empty line, it gives "\n", ">", the line and "<".
    const bool framed = separator_on && *line;
    std::vector<styled_text> out;
    out.push_back({message_style::normal, framed ? "\n\n" : "\n"});
    out.push_back({message_style::bright_yellow, ">"});
    out.push_back({message_style::normal, line});
    out.push_back({message_style::bright_yellow, "<"});
    if (framed)
        out.push_back({message_style::bright_white, echo_dash_line});
    return out;
}

// Each entry begins its own line with "\n", and the lone "\n" entries make the blank lines between
// sections.
const char* const command_list_lines[] = {
    "\n",
    "\nKestrel Control Commands -------------------------------",
    "\n//commands               - this help screen",
    "\n//help                   - show keyboard shortcuts",
    "\n//version                - show client/server versions",
    "\n//break                  - send TTY *break*",
    "\n//history                - show recent client history",
    "\n//ping                   - check/update ping time",
    "\n//debug                  - display/change debug level",
    "\n//debugfile              - change name of debug file",
    "\n//cclear                 - quick clear of channel windows",
    "\n//clear                  - quick clear of all backscroll",
    "\n//quit                   - quick program exit",
    "\n//disconnect             - quick disconnect",
    "\n//scrollback [MiB]       - show or set the scrollback's memory limit",
    "\n//speech [on|off]        - say or switch speaking of game text",
    "\n//speech channels        - list the channels not simply spoken",
    "\n//speech channel NAME M  - speak, interrupt or silent (M) for channel NAME",
    "\n",
    "\nCommands Used While Disconnected -----------------------",
    "\nconnect <port>           - connect on a specified port",
    "\nquit                     - quick program exit",
    "\n",
};
// The count comes from the array's size, so adding or removing a line keeps it right.
const int command_list_line_count = (int)(sizeof command_list_lines / sizeof command_list_lines[0]);

namespace {

// These are printed in this order, before the line for F-keys and the line for Up/Down.
constexpr const char* keyboard_lines[] = {
    "\nPgUp/PgDn         - lock and scroll the screen (any other key to unlock)",
    "\nEscape            - erase current line",
    "\nControl C         - (break) erase current line and stop all aliases",
    "\nControl \\         - (abort) erase current line and stop all aliases",
    "\nControl K         - erase/kill current line",
    "\nControl M         - toggle automap window",
    "\nControl P         - toggle hitpoint display bar",
    "\nControl S         - freeze screen scrolling",
    "\nControl Z         - freeze screen scrolling",
    "\nControl Q         - unfreeze screen scrolling",
    "\nControl F         - search the scrollback",
    "\nControl -         - decrease font size",
    "\nControl +         - increase font size",
    "\nControl [         - decrease automap size",
    "\nControl ]         - increase automap size",
    "\nControl {         - decrease input window size",
    "\nControl }         - increase input window size",
    "\nControl 1-9       - quick open/close of popup windows",
    "\nControl-Shift 1-9 - quick enable/disable of various features",
};

// The keys of speech (Preferences, Speak Game Text); Alt with a letter stays the menus'.
constexpr const char* speech_key_lines[] = {
    "\nWith Speak Game Text on (Preferences menu, or //speech on):",
    "\nControl           - stop speaking at once",
    "\nAlt 1-9, Alt 0    - say the 1st-9th, 10th most recent line again",
    "\nControl-Alt H     - say health, mana, movement, enemy and experience",
    "\nControl-Alt R     - say the area, the exits and whether you fight",
    "\nControl-Alt G     - say the group's health, mana and movement",
    "\nControl-Alt B     - say conditions, ping, game time and the sky",
    "\nWith speech on or a screen reader running:",
    "\nAlt , / Alt .     - choose the previous/next channel, said with its unread lines",
    "\nAlt-Shift 1-9, 0  - say the chosen channel's 1st-9th, 10th most recent line",
};

// add writes in the normal color; add_separator writes screen_separator in bright yellow.
void add(std::vector<styled_text>& out, const char* text) {
    out.push_back({message_style::normal, text});
}
void add_separator(std::vector<styled_text>& out) {
    out.push_back({message_style::bright_yellow, screen_separator});
}

} // namespace

// The screen runs: blank line, separator, title, the keyboard lines, the F-key line (only while
// playing), Up/Down, a blank line, the speech keys, then the separator and a blank line.
std::vector<styled_text> keyboard_help_text(login_phase phase) {
    std::vector<styled_text> out;
    add(out, "\n");
    add_separator(out);
    add(out, "\nKeyboard controls you can use with this client:");
    add(out, "\n");
    for (const char* line : keyboard_lines)
        add(out, line);
    if (phase == login_phase::playing)
        add(out, "\nF1-F12            - trigger aliases 'f01' through 'f12'");
    add(out, "\nUp/Down           - look through previous commands");
    add(out, "\n");
    for (const char* line : speech_key_lines)
        add(out, line);
    add_separator(out);
    add(out, "\n");
    return out;
}

// A null client version or config directory prints as empty. A null or empty launcher version
// leaves out its whole line.
std::vector<styled_text> version_screen_text(const char* client_version,
                                             const char* launcher_version,
                                             const char* config_directory,
                                             bool server_version_available) {
    std::vector<styled_text> out;
    add(out, "\n");
    add_separator(out);
    add(out, "\nMire Vale Client Version: ");
    add(out, client_version ? client_version : "");
    if (launcher_version && *launcher_version) {
        add(out, "\nLauncher Version:          ");
        add(out, launcher_version);
    }
    add(out, "\nClient config directory:   ");
    add(out, config_directory ? config_directory : "");
    add(out, "\n");
    add_separator(out);
    add(out, "\n");
    // The unavailable line closes the screen, after the final separator.
    if (!server_version_available)
        add(out, version_unavailable_text);
    return out;
}

bool version_asks_server(bool connected, login_phase phase) {
    // The server is asked only while connected and in the playing phase.
    return connected && phase == login_phase::playing;
}

std::string debug_status_text(bool failed, int level, const char* path) {
    std::string out = "\n";
    if (!path)
        path = "";
    // On failure the text names the path and returns early, without the level. For example,
    // success with level 2 and "d.log" gives "\nThe current debug level is:     2\nThe current
    // debug filename is:  d.log\n".
    if (failed) {
        out += "\nDebug logging is currently DISABLED - unable to open debug file.\n";
        out += "The failed filename is:  ";
        out += path;
        out += "\n\n";
        return out;
    }
    out += "The current debug level is:     " + std::to_string(level) + "\n";
    out += "The current debug filename is:  ";
    out += path;
    out += "\n";
    return out;
}

std::string debug_level_changed_text(int old_level, int new_level) {
    return "Debug level changed from " + std::to_string(old_level) + " to " +
           std::to_string(new_level) + ".\n";
}

const char* debug_file_outcome_text(debug_file_outcome outcome) {
    switch (outcome) {
    case debug_file_outcome::changed:
        return "Debug logfile changed.\n";
    case debug_file_outcome::kept_old:
        return "Unable to open new logfile, old logfile not changed.\n";
    case debug_file_outcome::lost_both:
        return "Unable to open new logfile, and could not re-open old logfile.  No logfile "
               "currently set.\n";
    case debug_file_outcome::failed_no_old:
        return "Unable to open logfile.  Please try again with a different name/path.\n";
    }
    // Reached only for a value outside the four listed outcomes.
    return "";
}

std::string echo_command_text(const char* argument) {
    std::string out = "\n";
    // With no argument the text is a lone "\n".
    if (argument)
        out += argument;
    return out;
}

std::string fill_word(int len) {
    std::string out;
    // The letters count down from 'a'+len to 'a'+1. For example, fill_word(3) gives "dcb ", and a
    // len of 0 or less gives just " ".
    for (int c = len; c >= 1; c--)
        out += (char)('a' + c);
    out += ' ';
    return out;
}

std::string fill_summary_text(int characters) {
    // The kilobyte figure uses integer division, so 1999 gives "1999 characters written (1
    // kb).\n".
    return std::to_string(characters) + " characters written (" +
           std::to_string(characters / 1000) + " kb).\n";
}

std::string fill_render_list_text(int entries) {
    char buf[64];
    // %8d right-aligns the count in eight columns. The fixed text plus any int and the newline
    // fits well within 64 bytes.
    snprintf(buf, sizeof buf, "entries in render list   %8d\n", entries);
    return buf;
}

// The texts of the client's own commands and the local echo: what each command writes, built
// without a pane so that tests compare them whole.
#pragma once

#include "net/login_phase.h"

#include <string>
#include <vector>

// ---- Local echo ----

// The colors the client's own messages use.
enum class message_style { normal, bright_yellow, bright_white };

// A run of text in one color.
struct styled_text {
    message_style style = message_style::normal;
    std::string text;
    bool operator==(const styled_text& o) const { return style == o.style && text == o.text; }
};

// Whether a line is echoed: only lines the user typed or clicked, with local echo on, and never
// while the input line hides what is typed.
bool local_echo_wanted(bool echo, bool local_echo_on, bool input_visible);

// What the echo of line shows; with the command separator on, a non-empty line gets a blank line
// before it and a line of dashes after it.
std::vector<styled_text> local_echo_text(const char* line, bool separator_on);

constexpr const char* echo_dash_line =
    "\n-------------------------------------------------------------------------";

// ---- Texts of the commands ----

// The line around the help and version screens, shown in bright yellow.
constexpr const char* screen_separator = "\n=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";

// "//commands": the lines of the command list, in order.
extern const char* const command_list_lines[];
extern const int command_list_line_count;

// "//help": the keyboard help, without its opening begin-message; the F-key line is only there
// while the player is in the game.
std::vector<styled_text> keyboard_help_text(login_phase phase);

// "//version": the version screen, without its opening begin-message. An empty launcher version
// leaves its line out. When server_version_available is false the closing "unable" line is added;
// otherwise the caller asks the server with "version".
std::vector<styled_text> version_screen_text(const char* client_version,
                                             const char* launcher_version,
                                             const char* config_directory,
                                             bool server_version_available);
bool version_asks_server(bool connected, login_phase phase);
constexpr const char* version_unavailable_text = "\nUnable to retrieve server version.";

// "//debuglevel" and "//debugfilename": the debug status. failed says the log could not be opened
// at path (which may be null).
std::string debug_status_text(bool failed, int level, const char* path);
std::string debug_level_changed_text(int old_level, int new_level);
constexpr const char* debug_level_hint_text =
    "To change the debug level, you must give a number between 0 and 3.\n";
constexpr const char* debug_filename_hint_text =
    "You must give a filename to change the debug file.\n";

// The longest debug file path remembered while the file is changed.
constexpr int max_remembered_debug_path = 5999;

// The outcomes of changing the debug file.
enum class debug_file_outcome { changed, kept_old, lost_both, failed_no_old };
const char* debug_file_outcome_text(debug_file_outcome outcome);

// "//debugfill": one word of length len (letters 'a'+len down to 'a'+1, then a blank), and the
// closing summary.
constexpr int fill_line_count = 100000;
constexpr int fill_max_words = 50;  // random_below bound for the words of a line
constexpr int fill_max_length = 10; // random_below bound for a word's length, less one
constexpr int fill_color_bound = 255;
std::string fill_word(int len);
std::string fill_summary_text(int characters);
std::string fill_render_list_text(int entries);

// "//echo": a newline and the argument (nothing more when there is none).
std::string echo_command_text(const char* argument);

// The text that "//break" sends.
constexpr const char* break_text = "\x03";
// The message of "//disconnect".
constexpr const char* disconnect_message = "Disconnecting.";

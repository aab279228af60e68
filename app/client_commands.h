// Client control commands: the command table, each row beside its handler, and the one path of
// every command line (local echo, the table, the server).
#pragma once

#include "app/client_command_texts.h"
#include "app/command_services.h"
#include "net/command_origin.h"
#include "net/login_phase.h"

#include <vector>

// The rows of the command table, in the order they are tested; the first match decides.
enum class client_command {
    command_list,    // "//commands"
    keyboard_help,   // "//help"
    version,         // "//version"
    break_line,      // "//break": the single byte 3 goes to the server
    history,         // "//history"
    quit,            // "//quit" or "//exit"
    disconnect,      // "//disconnect"
    clear,           // "//clear"
    channel_clear,   // "//chanclear" or "//cclear"
    ping,            // "kxping" or "//ping", only while logged in
    echo,            // "//echo"
    debug_level,     // "//debuglevel"
    debug_filename,  // "//debugfilename"
    debug_fill,      // "//debugfill"
    icons,           // "//icons"
    sound_test,      // "//soundtest"
    scrollback,      // "//scrollback [MiB]": the scrollback's memory use, or a new ceiling
    speech,          // "//speech": say or switch speaking of the game's text
    trust_server,    // "//trustserver": trust the key a game server was refused for
    send_line,       // anything else while connected: the line goes to the server unchanged
    offline_connect, // "connect", "restart", "start" or "login" while disconnected
    offline_quit,    // "quit" or "exit" while disconnected
    ignored,         // anything else while disconnected
};

// What a line is: its command and the text after its first word and the blanks that follow
// (null when there is none; it points into the line).
struct client_command_match {
    client_command command = client_command::ignored;
    const char* argument = nullptr;
};

// Recognises one line (null counts as empty) against the command table. A line the server wrote
// passes over every row that only the client's own lines may reach.
client_command_match recognise_client_command(const char* line, login_phase phase, bool connected,
                                              command_origin origin = command_origin::client);

// A command's argument as a decimal integer (the port of "connect <port>", the level of
// "//debuglevel <n>"): 0 when there is none or it is not a number; huge numbers are held at the
// ends of int.
int decimal_argument(const char* argument);

// Echoes the line when echo asks for it and the settings allow, then runs the handler of the
// first matching row. A line the server wrote (origin server) reaches only the rows open to it:
// it goes back to the server as typed text while connected and is dropped otherwise.
void process_client_command(command_kit& kit, const char* line, bool echo,
                            command_origin origin = command_origin::client);

// The screens the help menu shares with "//help" and "//version".
void show_keyboard_help(command_pane& pane, login_phase phase);
void show_version_screen(command_pane& pane, command_connection& connection,
                         const char* launcher_version, const char* config_directory);
// Writes the runs into the main text window, each in its color.
void write_styled(command_pane& pane, const std::vector<styled_text>& runs);

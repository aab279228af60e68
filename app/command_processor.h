// The one path of every command line: local echo, the client's own commands, and the server.
#pragma once

#include "app/client_commands.h"
#include "net/command_origin.h"
#include "net/login_phase.h"

#include <string>
#include <vector>

// What the command processor asks of the program around it. The main window implements it over
// its panels, the connection and the debug log; tests and the fuzz target implement it over a
// text pane without a display.
class command_host {
  public:
    virtual ~command_host() = default;

    // --- state ---
    virtual login_phase current_login_phase() = 0;
    virtual bool is_connected() = 0;
    // False while the input line hides what is typed (password entry).
    virtual bool input_visible() = 0;
    virtual bool local_echo_on() = 0;
    virtual bool separator_on() = 0;
    virtual const char* launcher_version() = 0;
    virtual const char* config_directory() = 0;

    // --- the main text window ---
    virtual void main_add_text(const char* text) = 0;
    virtual void main_set_ansi_codes(int code1, int code2) = 0;
    virtual void main_reset_colors() = 0;
    virtual void main_refresh() = 0;
    virtual void main_follow_if_held() = 0;
    virtual void main_clear() = 0;
    // The prologue of every client message: follow, white, "\n", decoder back to text.
    virtual void begin_client_message() = 0;
    // Appends straight to the text control in the given colors (fill test); fill_done puts the
    // pane's own color back and repaints.
    virtual void main_fill_text(const char* text, int foreground_rgb, int background_rgb) = 0;
    virtual void main_fill_done() = 0;
    virtual int main_render_list_entries() = 0;

    // --- actions ---
    virtual void send_to_server(const char* line) = 0;
    virtual void show_history() = 0;
    virtual void shutdown() = 0;
    virtual void close_connection(const char* message) = 0;
    virtual void clear_channels() = 0;
    virtual void send_ping() = 0;
    virtual void process_tagged_data(const char* name, const char* data, int length) = 0;
    virtual void socket_connect(int port) = 0;
    // Trusts the key the game server was last refused for; the text says what was done.
    virtual std::string trust_server_key() = 0;
    // "//scrollback [MiB]" for the main text window: the message says the use or the new limit.
    virtual std::string scrollback(const char* argument) = 0;
    // "//speech" with its argument (null for none): says or switches speaking of the game's text.
    virtual void speech_command(const char* argument) = 0;
    // Standard output of the fill test's statistics, and the sizes of the text records it lists
    // before the render-list count.
    virtual void print_stdout(const char* text) = 0;
    virtual std::string record_sizes_text() = 0;

    // --- the debug log ---
    virtual int debug_level() = 0;
    virtual void set_debug_level(int level) = 0;
    virtual bool debug_failed() = 0;
    // The explicit path (opening the log if it can), or null.
    virtual const char* debug_path() = 0;
    virtual bool debug_is_open() = 0;
    virtual void debug_close() = 0;
    // Sets the path and tries to open it.
    virtual void debug_set_file(const char* path) = 0;
};

// Echoes the line when echo asks for it and the settings allow, then acts on the first matching
// row of the command table. A line the server wrote (origin server) never reaches the table: it
// goes back to the server as typed text while connected and is dropped otherwise.
void process_client_command(command_host& host, const char* line, bool echo,
                            command_origin origin = command_origin::client);

// The screens the help menu shares with "//help" and "//version".
void show_keyboard_help(command_host& host);
void show_version_screen(command_host& host);
// Writes the runs into the main text window, each in its color.
void write_styled(command_host& host, const std::vector<styled_text>& runs);

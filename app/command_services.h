// What the client's own commands act on, each a small interface of its own: the main text window,
// the connection, the input line and the debug log. The program implements them over its
// windows; tests and the fuzz target over a pane without a display.
#pragma once

#include "net/login_phase.h"

#include <functional>
#include <string>

// The main text window as the commands write into it.
class command_pane {
  public:
    virtual ~command_pane() = default;
    // The prologue of every client message: follow, white, "\n", the decoder back to text.
    virtual void begin_client_message() = 0;
    virtual void add_text(const char* text) = 0;
    virtual void set_ansi_codes(int attribute, int color_code) = 0;
    virtual void reset_colors() = 0;
    virtual void refresh() = 0;
    virtual void follow_if_held() = 0;
    virtual void clear() = 0;
    // Appends straight to the text control in the given colors (fill test); fill_done puts the
    // pane's own color back and repaints.
    virtual void fill_text(const char* text, int foreground_rgb, int background_rgb) = 0;
    virtual void fill_done() = 0;
    virtual int run_count() = 0;
    // "//scrollback [MiB]": the message says the use or the new limit.
    virtual std::string scrollback(const char* argument) = 0;
};

// The connection to the game and where the login stands.
class command_connection {
  public:
    virtual ~command_connection() = default;
    virtual login_phase phase() = 0;
    virtual bool connected() = 0;
    virtual void send(const char* line) = 0;
    // port <= 0: the game's port.
    virtual void connect(int port) = 0;
    virtual void close(const char* message) = 0;
    virtual void send_ping() = 0;
    // Trusts the key the game server was last refused for; the text says what was done.
    virtual std::string trust_refused_key() = 0;
};

// The input line and the settings of its echo.
class command_input {
  public:
    virtual ~command_input() = default;
    // False while the input line hides what is typed (password entry).
    virtual bool typing_shown() = 0;
    virtual bool local_echo_on() = 0;
    virtual bool separator_on() = 0;
    virtual void show_history() = 0;
};

// The debug log.
class debug_log_control {
  public:
    virtual ~debug_log_control() = default;
    virtual int level() = 0;
    virtual void set_level(int level) = 0;
    virtual bool failed() = 0;
    // The explicit path (opening the log if it can), or null.
    virtual const char* path() = 0;
    virtual bool is_open() = 0;
    virtual void close() = 0;
    // Sets the path and tries to open it.
    virtual void set_file(const char* path) = 0;
};

// Everything a command may act on. A handler takes from it only what it uses.
struct command_kit {
    command_pane& pane;
    command_connection& connection;
    command_input& input;
    debug_log_control& debug_log;
    // The program's exit ("//quit", "quit" while disconnected).
    std::function<void()> request_exit;
    // A tagged message as if the server had sent it ("//icons", "//soundtest").
    std::function<void(const char* name, const char* data, int length)> tagged_data;
    // "//speech" with its argument (null for none).
    std::function<void(const char* argument)> speech;
    // "//chanclear": the channel window's displays, once it exists.
    std::function<void()> clear_channels;
    // The version screen's lines.
    std::function<const char*()> launcher_version;
    std::function<const char*()> config_directory;
    // The fill test's statistics on standard output, and the sizes of the text records it lists
    // before the render-list count.
    std::function<void(const char* text)> print_stdout;
    std::function<std::string()> record_sizes;
};

// main_command_host: the command processor's view of the running program: the main text window,
// the connection, the input line and the debug log.
#pragma once

#include "app/command_processor.h"

class vorn_mw;
class vorn_main_window;

// Adapts the command processor's command_host interface to the running program. Each override
// answers from, or acts on, the window held in mw. They are grouped as state queries, main text
// window output, actions and debug log control.
class main_command_host : public command_host {
  public:
    // Only a reference is kept, so the vorn_mw must outlive this host. explicit stops a vorn_mw
    // from silently converting into a host.
    explicit main_command_host(vorn_mw& window) : mw(window) {}

    // --- state ---
    login_phase current_login_phase() override;
    bool is_connected() override;
    bool input_visible() override;
    bool local_echo_on() override;
    bool separator_on() override;
    const char* launcher_version() override;
    const char* config_directory() override;

    // --- the main text window ---
    void main_add_text(const char* text) override;
    void main_set_ansi_codes(int code1, int code2) override;
    void main_reset_colors() override;
    void main_refresh() override;
    void main_follow_if_held() override;
    void main_clear() override;
    void begin_client_message() override;
    void main_fill_text(const char* text, int foreground_rgb, int background_rgb) override;
    void main_fill_done() override;
    int main_render_list_entries() override;

    // --- actions ---
    void send_to_server(const char* line) override;
    void show_history() override;
    void shutdown() override;
    void close_connection(const char* message) override;
    // Returned as a std::string, so the caller owns the text, unlike the const char* queries.
    std::string trust_server_key() override;
    void speech_command(const char* argument) override;
    void clear_channels() override;
    void send_ping() override;
    void process_tagged_data(const char* name, const char* data, int length) override;
    void socket_connect(int port) override;
    void print_stdout(const char* text) override;
    std::string record_sizes_text() override;
    std::string scrollback(const char* argument) override;

    // --- the debug log ---
    int debug_level() override;
    void set_debug_level(int level) override;
    bool debug_failed() override;
    const char* debug_path() override;
    bool debug_is_open() override;
    void debug_close() override;
    void debug_set_file(const char* path) override;

  private:
    vorn_main_window* main_window() const;

    // Bound once at construction and never reseated. Because it is a reference member, the class's
    // copy assignment is implicitly deleted.
    vorn_mw& mw;
};

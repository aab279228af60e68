// main_commands: the client's own commands wired to the running program. Every command line
// passes here; the handlers reach the main text window, the session, the input line, the debug
// log, speech and the exit through the small pieces below.
#pragma once

#include "app/client_commands.h"
#include "app/window_roles.h"

class channel_model;
class game_session;
class speech_control;
class text_path;

class main_commands : public command_sink {
  public:
    // text: the main text window and the input line it holds, the stream for typed tags;
    // session: the connection; exit: "//quit"; speech: "//speech".
    main_commands(text_path& text, game_session& session, exit_request& exit,
                  speech_control& speech);
    main_commands(const main_commands&) = delete;
    main_commands& operator=(const main_commands&) = delete;

    using command_sink::process_command;
    void process_command(const char* line, bool echo, command_origin origin) override;

    // The help menu's screens write where the commands do.
    command_pane& pane() { return pane_part; }
    command_connection& connection() { return connection_part; }
    // "//chanclear" clears these once the channel window exists.
    void set_channels(channel_model* channel_displays) { channels = channel_displays; }

  private:
    // The main text window, once it exists; before that the commands' text goes nowhere.
    class main_text_pane : public command_pane {
      public:
        explicit main_text_pane(text_path& text) : text(text) {}
        void begin_client_message() override;
        void add_text(const char* text) override;
        void set_ansi_codes(int attribute, int color_code) override;
        void reset_colors() override;
        void refresh() override;
        void follow_if_held() override;
        void clear() override;
        void fill_text(const char* text, int foreground_rgb, int background_rgb) override;
        void fill_done() override;
        int run_count() override;
        std::string scrollback(const char* argument) override;

      private:
        text_path& text;
    };

    class session_connection : public command_connection {
      public:
        explicit session_connection(game_session& session) : session(session) {}
        login_phase phase() override;
        bool connected() override;
        void send(const char* line) override;
        void connect(int port) override;
        void close(const char* message) override;
        void send_ping() override;
        std::string trust_refused_key() override;

      private:
        game_session& session;
    };

    // The input line, once it exists, and the echo settings of the character in use.
    class input_line : public command_input {
      public:
        explicit input_line(text_path& text) : text(text) {}
        bool typing_shown() override;
        bool local_echo_on() override;
        bool separator_on() override;
        void show_history() override;

      private:
        text_path& text;
    };

    // The process's debug log.
    class process_debug_log : public debug_log_control {
      public:
        int level() override;
        void set_level(int level) override;
        bool failed() override;
        const char* path() override;
        bool is_open() override;
        void close() override;
        void set_file(const char* path) override;
    };

    main_text_pane pane_part;
    session_connection connection_part;
    input_line input_part;
    process_debug_log log_part;
    channel_model* channels = nullptr;
    command_kit kit;
};

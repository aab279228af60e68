// game_session: the connection to the game and the login phase: a connection's start and end and
// a login told to whatever subscribed (the panels), the session's own tags (login, uuid, the
// ping's answer), the pings the client sends by itself, and every change of the connection said
// to the player, the ones the connection watch finds by itself included.
#pragma once

#include "net/connection_watch.h"
#include "net/game_connection.h"
#include "net/login_phase.h"
#include "net/tag_sinks.h"
#include "util/session_clock.h"

#include <memory>
#include <wx/stopwatch.h>

class client_voice;
class layout_request;
class session_events;
class session_state;
class text_path;
class wxFrame;
class wxTimer;

class game_session : private game_connection::listener,
                     private session_tag_sink,
                     private connection_watch::host {
  public:
    // frame: the window the session titles and repaints; ping_timer: the timer of the client's
    // pings, started anew when a ping goes out of turn; state: the login phase it keeps;
    // events: its subscribers; text: the stream and the client's lines; layout: asked after a
    // login and a connection's end; voice: who hears the connection's changes.
    game_session(wxFrame& frame, wxTimer& ping_timer, session_state& state, session_events& events,
                 text_path& text, layout_request& layout, client_voice& voice);
    ~game_session() override;

    login_phase phase() const;
    bool playing() const override;
    game_connection& connection() { return *link; }
    const game_connection& connection() const { return *link; }
    // The receiver of the session's tags.
    session_tag_sink& tags() { return *this; }

    // The player's opening (port <= 0: the game's port) and closing of the connection, and the
    // tick's serving of it; the greeting names the character's identity. A connect or close of
    // the player's ends the tries to reconnect.
    void connect(int port);
    void poll() { link->poll(identity()); }
    void close(const char* message);
    // The player typed a line: the tries to reconnect end.
    void player_typed_line() { watch->player_took_over(); }

    // Every wake-up of the main loop, whichever timer woke it: the clocks compared, a silent
    // server judged, a reconnect that is due started.
    connection_watch::wake_result wake() { return watch->wake(); }
    // Whether the tick has the connection's work now: the poll's (a connect, bytes to read or
    // to write) or a try to reconnect under way.
    bool tick_has_work() const { return link->poll_has_work() || watch->trying(); }
    // How long until a wake-up has the watch's work (a silence to judge, a try to start); -1
    // when none waits.
    int64_t due_in_ms() const { return watch->due_in_ms(); }
    // The clocks the session is measured by (the machine's; a test moves its own).
    void use_clock(const session_clock& clock);

    // How a change of the connection shows in the main window.
    enum class shown_as {
        not_shown,   // spoken and announced only: a successful connect
        client_line, // one line of the client's own
        connecting,  // "Connecting to server..." as a connect writes it
        closing,     // the end of a connection, with the hint how to connect again
    };
    // Every change of the connection goes through here: the main window's text, and the voice
    // while speech is on.
    void say_connection_change(const char* text, shown_as how);

    // Sends "kxping" while playing.
    void send_ping();

  private:
    const char* identity() const;

    // game_connection::listener
    void connecting() override;
    void connected() override;
    void received(const char* data, int length) override;
    void closed(const char* message, close_reason why) override;
    bool others_waiting() override;

    // connection_watch::host
    bool connection_open() const override { return link->is_open(); }
    bool reconnect_wanted() const override;
    void say(const std::string& line) override;
    void ping_sent() override { ping_watch.Start(); }
    void restart_ping_timer() override;
    void close_lost(const char* message) override { link->close(message, close_reason::lost); }
    void connect_again() override { link->connect(link->last_port(), identity()); }

    // The block a connection's end writes: its message and the hint how to connect again.
    void write_closing_block(const char* message);

    // session_tag_sink
    void login(const char* name) override;
    void set_uuid(const char* data) override;
    void ping_answer() override;
    void set_login_phase(login_phase new_phase) override;

    wxFrame& frame;
    wxTimer& ping_timer;
    session_state& state;
    session_events& events;
    text_path& text;
    layout_request& layout;
    client_voice& voice;
    std::unique_ptr<game_connection> link;
    std::unique_ptr<connection_watch> watch;
    wxStopWatch ping_watch;
};

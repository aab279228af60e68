// game_session: the connection to the game and the login phase: what a connection's start and
// end do to the panels, the session's own tags (login, uuid, the ping's answer) and the reports
// the client sends by itself (pings, the layout report).
#pragma once

#include "net/game_connection.h"
#include "net/login_phase.h"
#include "net/tag_sinks.h"

#include <memory>
#include <wx/stopwatch.h>

struct main_window_parts;
class panel_placer;
class text_path;
class vorn_mw;

class game_session : private game_connection::listener, private session_tag_sink {
  public:
    game_session(vorn_mw& window, main_window_parts& parts, text_path& text, panel_placer& placer);
    ~game_session() override;

    login_phase phase() const { return current_phase; }
    bool playing() const { return current_phase == login_phase::playing; }
    game_connection& connection() { return *link; }
    // The receiver of the session's tags.
    session_tag_sink& tags() { return *this; }

    // Opening (port <= 0: the game's port), serving and closing the connection; the greeting
    // names the character's identity.
    void connect(int port) { link->connect(port, identity()); }
    void poll() { link->poll(identity()); }
    void close(const char* message) { link->close(message); }

    // Sends "kxping" while playing.
    void send_ping();
    // The layout report is due after a login and after the server's panel commands; the tick
    // sends it while a character plays.
    void mark_layout_report_due() { report_due = true; }
    bool layout_report_is_due() const { return report_due; }
    void send_layout_report_if_due();

  private:
    const char* identity() const;

    // game_connection::listener
    void connecting() override;
    void connected() override;
    void received(const char* data, int length) override;
    void closed(const char* message) override;

    // session_tag_sink
    void login(const char* name) override;
    void set_uuid(const char* data) override;
    void ping_answer() override;
    void set_login_phase(login_phase new_phase) override { current_phase = new_phase; }

    vorn_mw& window;
    main_window_parts& parts;
    text_path& text;
    panel_placer& placer;
    std::unique_ptr<game_connection> link;
    login_phase current_phase = login_phase::not_logged_in;
    bool report_due = false;
    wxStopWatch ping_watch;
};

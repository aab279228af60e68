// layout_reporter: the layout report ("kxlstatus"), the player's panel preferences told to the
// server. It is due after a login and after the settings it tells of change; the tick sends it
// while a character plays, through the command path as a line the client generated.
#pragma once

class command_sink;
class session_events;
class session_state;

class layout_reporter {
  public:
    // Subscribes to the session's logins.
    layout_reporter(const session_state& state, session_events& events, command_sink& commands);

    void mark_due() { due = true; }
    bool is_due() const { return due; }
    // The tick: the report goes out once while a character plays and it is due.
    void send_if_due();
    // Whether send_if_due has work now; a report due while nobody plays waits for the login,
    // which the tick reads from the socket.
    bool has_work() const;

  private:
    const session_state& state;
    command_sink& commands;
    bool due = false;
};

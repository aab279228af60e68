// session_state: where the session stands, the login phase: set by the session as the server's
// tags and the connection move it, read by the layout, the panels' host and the settings view.
#pragma once

#include "net/login_phase.h"

class session_state {
  public:
    login_phase phase() const { return current; }
    bool playing() const { return current == login_phase::playing; }
    void set_phase(login_phase phase) { current = phase; }

  private:
    login_phase current = login_phase::not_logged_in;
};

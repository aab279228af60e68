// session_events: the session's news for whatever subscribed to it: a connection starting, made,
// a character in the game, the connection's end, a ping answered. A panel subscribes when it is
// created, so the session never names one.
#pragma once

#include <functional>
#include <vector>

// What one subscriber does on each event; an event it leaves empty passes it by.
struct session_hooks {
    std::function<void()> connecting;
    std::function<void()> connected;
    std::function<void()> logged_in;
    // The connection ended, the login phase is back to the start: the panels forget the game.
    std::function<void()> closed;
    std::function<void(long ms)> ping_answered;
};

class session_events {
  public:
    // Subscribers hear each event in the order they subscribed.
    void subscribe(session_hooks hooks) { subscribers.push_back(std::move(hooks)); }

    void connecting() const;
    void connected() const;
    void logged_in() const;
    void closed() const;
    void ping_answered(long ms) const;

  private:
    std::vector<session_hooks> subscribers;
};

// away_notices: a word on the desktop when a channel speaks while the main window is away. A
// channel's line raises a notification (its name, the line) while the window is not the active
// one and the character's "Notify When Away" is on; the main text, "(all)" and silent channels
// never do. A channel's lines are coalesced to one notification in ten seconds, and the window
// asks for the player's attention. What was away is seen once the window is active again.
#pragma once

#include "services/desktop_notifier.h"
#include "services/notifications.h"

#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <string>

class channel_ear;
class wxTopLevelWindow;
class wxActivateEvent;

class away_notices {
  public:
    // frame: the main window, whose activity decides and which asks for attention; channels:
    // where the channels' finished lines come from (it tells them here while this lives).
    away_notices(wxTopLevelWindow& frame, channel_ear& channels);
    ~away_notices();
    away_notices(const away_notices&) = delete;
    away_notices& operator=(const away_notices&) = delete;

    // A finished line (UTF-8) of a channel, as the channels' listener tells it.
    void channel_line(const std::string& channel, const std::string& line);

    // What became of the notifications so far, for tests.
    desktop_notifier::counts so_far() const { return notifier.so_far(); }

  private:
    // The counted lines' notifications fall due with a one-shot timer of their own, so nothing
    // else has to keep ticking for them.
    class deadline_timer : public wxTimer {
      public:
        explicit deadline_timer(away_notices& owner) : owner(owner) {}
        void Notify() override { owner.deadline(); }

      private:
        away_notices& owner;
    };

    void raise(const desktop_notice& notice);
    void deadline();
    // Arms the timer for the next counted notification, if one waits.
    void arm();
    void on_activate(wxActivateEvent& event);

    wxTopLevelWindow& frame;
    channel_ear& channels;
    notification_coalescer coalescer;
    desktop_notifier notifier;
    deadline_timer timer{*this};
    int64_t armed_for = -1; // the deadline the running timer is for
};

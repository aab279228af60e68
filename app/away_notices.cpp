// away_notices: the rules for raising, the coalescer's deadline and the window's attention.
#include "app/away_notices.h"

#include "app/channel_ear.h"
#include "config/dconfig.h"
#include "util/debug_log.h"
#include "util/session_clock.h"

#include <wx/toplevel.h>

// The constructor binds activation and installs the channel listener, and the destructor undoes
// both, so lines reach channel_line only while this object lives.
away_notices::away_notices(wxTopLevelWindow& frame, channel_ear& channels)
    : frame(frame), channels(channels) {
    frame.Bind(wxEVT_ACTIVATE, &away_notices::on_activate, this);
    channels.set_listener([this](const std::string& channel, const std::string& line) {
        channel_line(channel, line);
    });
}

away_notices::~away_notices() {
    // The listener captures this, so it is cleared first: a line finished after this point cannot
    // call into a destroyed object.
    channels.set_listener(nullptr);
    timer.Stop();
    frame.Unbind(wxEVT_ACTIVATE, &away_notices::on_activate, this);
}

void away_notices::channel_line(const std::string& channel, const std::string& line) {
    const DConfig& cfg = DConfig::get();
    if (!cfg.get(setting::notify_when_away) || frame.IsActive())
        return;
    if (channel.empty() || cfg.channel_mode(channel) == channel_speech_mode::silent)
        return;
    desktop_notice notice;
    // The coalescer returns true when a notification should go out now. Otherwise it has counted
    // the line and holds a deadline, and arm makes sure the timer will wake for it.
    if (coalescer.line(channel, line, system_session_clock().monotonic_ms(), &notice))
        raise(notice);
    else
        arm();
}

void away_notices::raise(const desktop_notice& notice) {
    vorn_log_if(log_verbose, "away_notices - a notification for channel '%s'.\n",
                notice.title.c_str());
    notifier.notify(notice);
    frame.RequestUserAttention(wxUSER_ATTENTION_INFO);
}

void away_notices::arm() {
    const int64_t due = coalescer.next_deadline();
    // A negative deadline means nothing waits. A running timer is kept when it is already set for
    // the same or an earlier deadline, since deadline() will re-arm after it fires.
    if (due < 0 || (timer.IsRunning() && armed_for <= due))
        return;
    armed_for = due;
    const int64_t wait = due - system_session_clock().monotonic_ms();
    // The wait is clamped to 1..INT32_MAX ms. A deadline already past (wait 0 or less) fires after
    // 1 ms, not at once and not never.
    timer.StartOnce(wait < 1 ? 1 : wait > INT32_MAX ? INT32_MAX : (int)wait);
}

void away_notices::deadline() {
    // Stopping first makes IsRunning false, so the closing arm() starts the timer for whatever
    // deadline remains.
    timer.Stop();
    std::vector<desktop_notice> due;
    coalescer.tick(system_session_clock().monotonic_ms(), &due);
    // A player who turned the setting off, or came back, meanwhile is not told after all.
    if (DConfig::get().get(setting::notify_when_away) && !frame.IsActive())
        for (const desktop_notice& notice : due)
            raise(notice);
    arm();
}

void away_notices::on_activate(wxActivateEvent& event) {
    // Skip lets the window's other activation handlers still see the event. Losing activation
    // changes nothing here.
    event.Skip();
    if (!event.GetActive())
        return;
    // The player is back: what was counted while away is seen in the window itself.
    coalescer.clear();
    timer.Stop();
}

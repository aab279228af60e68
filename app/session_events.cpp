// session_events: each event to its subscribers, in the order they subscribed.
#include "app/session_events.h"

namespace {

// Calls, for each subscriber, the hook that the member pointer event picks out, and passes on the
// event's values. Each event method below is one call of tell with its own member.
template <class... argument>
void tell(const std::vector<session_hooks>& subscribers,
          std::function<void(argument...)> session_hooks::*event, argument... value) {
    // Subscribers are visited in vector order, which is the order subscribe appended them in. A
    // hook left empty is skipped rather than called.
    for (const session_hooks& hooks : subscribers)
        if (hooks.*event)
            (hooks.*event)(value...);
}

} // namespace

void session_events::connecting() const {
    tell(subscribers, &session_hooks::connecting);
}

void session_events::connected() const {
    tell(subscribers, &session_hooks::connected);
}

void session_events::logged_in() const {
    tell(subscribers, &session_hooks::logged_in);
}

void session_events::closed() const {
    tell(subscribers, &session_hooks::closed);
}

void session_events::ping_answered(long ms) const {
    tell(subscribers, &session_hooks::ping_answered, ms);
}

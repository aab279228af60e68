// desktop_notifier: notifications through the desktop's notification service on the session bus.
// Nothing here waits: the bus is reached and every notification sent asynchronously, from the
// main loop of the thread that made the notifier, and a desktop without a bus or without a
// notification service costs one line in the debug log.
#pragma once

#include "services/notifications.h"

#include <memory>
#include <string>

class desktop_notifier {
  public:
    // Notifications waiting for the bus connection: at most this many (the newest kept).
    static constexpr size_t max_waiting = 16;

    desktop_notifier();
    ~desktop_notifier();
    desktop_notifier(const desktop_notifier&) = delete;
    desktop_notifier& operator=(const desktop_notifier&) = delete;

    // Sends a notification (UTF-8), or drops it when the desktop has no way to show one.
    void notify(const desktop_notice& notice);

    // What became of the notifications so far, for tests: handed to the service, answered by it,
    // refused (no bus, no service, or an error).
    struct counts {
        int sent = 0;
        int answered = 0;
        int refused = 0;
    };
    counts so_far() const;

    struct state;

  private:
    std::shared_ptr<state> s;
};

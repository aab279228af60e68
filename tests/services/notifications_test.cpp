// Notifications: the coalescing of a channel's lines, and the desktop's real notification service
// (a notification daemon on a private session bus, its Notify calls recorded by dbus-monitor),
// and a bus without one.
#include "services/desktop_notifier.h"
#include "services/notifications.h"

#include "tests/support/log_capture.h"
#include "tests/support/notification_bus.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace test_support;

namespace {

constexpr int64_t window = notification_coalescer::coalesce_ms;

TEST(NotificationCoalescer, OneAChannelPerWindowTheRestCounted) {
    notification_coalescer c;
    desktop_notice n;
    std::vector<desktop_notice> due;
    // The first line of a channel goes out at once; the next ones in its window are counted.
    ASSERT_TRUE(c.line("chat", "Bob: hi", 0, &n));
    EXPECT_EQ(n, (desktop_notice{"chat", "Bob: hi"}));
    EXPECT_FALSE(c.line("chat", "Bob: there?", 1000, &n));
    EXPECT_FALSE(c.line("chat", "Bob: hello?", 2000, &n));
    // Another channel has a window of its own.
    ASSERT_TRUE(c.line("tells", "Sable tells you: psst", 3000, &n));
    EXPECT_EQ(n.title, "tells");
    EXPECT_TRUE(c.has_work());
    EXPECT_EQ(c.next_deadline(), window);
    c.tick(window - 1, &due);
    EXPECT_TRUE(due.empty());
    c.tick(window, &due);
    EXPECT_EQ(due, (std::vector<desktop_notice>{{"chat", "2 new lines in chat"}}));
    EXPECT_FALSE(c.has_work());
    // The counted notification opened a window of its own: a line in it waits again.
    EXPECT_FALSE(c.line("chat", "Bob: ok", window + 1, &n));
    due.clear();
    c.tick(2 * window, &due);
    EXPECT_EQ(due, (std::vector<desktop_notice>{{"chat", "1 new line in chat"}}));
    // Quiet for a window: the next line goes out at once.
    EXPECT_TRUE(c.line("chat", "Bob: back", 4 * window, &n));
    c.clear();
    EXPECT_TRUE(c.line("tells", "again", 4 * window, &n));
}

TEST(NotificationCoalescer, ServerTextIsBounded) {
    notification_coalescer c;
    desktop_notice n;
    // A body is cut at a character; a title too.
    const std::string long_line =
        std::string(notification_coalescer::max_body_bytes - 1, 'a') + "\xC3\xA9" + "tail";
    ASSERT_TRUE(c.line(std::string(500, 'c'), long_line, 0, &n));
    EXPECT_EQ(n.body, std::string(notification_coalescer::max_body_bytes - 1, 'a'));
    EXPECT_EQ(n.title.size(), notification_coalescer::max_title_bytes);
    // Channels past the cap push the quietest out; the count stays bounded.
    for (size_t i = 0; i < 3 * notification_coalescer::max_channels; i++)
        c.line("channel" + std::to_string(i), "x", (int64_t)i, &n);
    for (size_t i = 0; i < 3 * notification_coalescer::max_channels; i++)
        c.line("channel" + std::to_string(i), "y", (int64_t)i + 1, &n);
    std::vector<desktop_notice> due;
    c.tick(10 * window, &due);
    EXPECT_LE(due.size(), notification_coalescer::max_channels);
}

// Runs the main loop until done or ten seconds passed.
bool pump_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST(DesktopNotifier, TheServiceShowsItAndABusWithoutOneCostsALineOnce) {
    private_bus bus;
    ASSERT_TRUE(bus.ok()) << "no private bus";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);

    // No notification service: nothing blocks, nothing is shown, one line says why.
    {
        log_capture log(3);
        desktop_notifier notifier;
        const auto start = std::chrono::steady_clock::now();
        notifier.notify({"chat", "Bob: anyone?"});
        notifier.notify({"chat", "Bob: hello?"});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500))
            << "a notification never waits for the bus";
        ASSERT_TRUE(pump_until([&] { return notifier.so_far().refused == 2; }));
        EXPECT_EQ(notifier.so_far().answered, 0);
        const std::string text = log.text();
        const size_t first = text.find("no notifications on this desktop");
        EXPECT_NE(first, std::string::npos) << text;
        EXPECT_EQ(text.find("no notifications on this desktop", first + 1), std::string::npos)
            << "said once";
    }

    // With the daemon: the call carries the channel's name and the line.
    xvfb_server x;
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(bus.start_service(x.display_name())) << "the notification daemon did not start";
    desktop_notifier notifier;
    notifier.notify({"chat", "Bob: anyone for the well?"});
    ASSERT_TRUE(pump_until([&] { return notifier.so_far().answered == 1; })) << bus.recorded();
    const std::string calls = bus.recorded();
    EXPECT_NE(calls.find("string \"Kestrel\""), std::string::npos) << calls;
    EXPECT_NE(calls.find("string \"chat\""), std::string::npos) << calls;
    EXPECT_NE(calls.find("string \"Bob: anyone for the well?\""), std::string::npos) << calls;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace

// desktop_notifier: the Notify call of the freedesktop notification service through GDBus.
#include "services/desktop_notifier.h"

#include "util/debug_log.h"

#include <deque>
#include <gio/gio.h>

namespace {

// The same name serves as the bus name and as the interface name of the Notify call.
const char* const service_name = "org.freedesktop.Notifications";
const char* const service_path = "/org/freedesktop/Notifications";
// The service answers at once; a call still unanswered after this is given up (asynchronously).
constexpr int call_timeout_ms = 5000;
// The name the desktop shows the notifications under.
const char* const app_name = "Kestrel";

} // namespace

// Shared through a shared_ptr: each pending asynchronous call owns a heap copy of it, so the state
// lives until the last callback runs, even after the notifier is destroyed. bus moves from none to
// connecting on the first notify, then to ready or unavailable.
struct desktop_notifier::state {
    enum class bus_state { none, connecting, ready, unavailable };
    bus_state bus = bus_state::none;
    GDBusConnection* connection = nullptr;
    std::deque<desktop_notice> waiting;
    counts seen;
    bool told_unavailable = false;

    ~state() {
        if (connection)
            g_object_unref(connection);
    }

    // Said once a run: a desktop without notifications is normal, and its player never sees
    // this.
    void unavailable(const char* why) {
        if (told_unavailable)
            return;
        told_unavailable = true;
        vorn_log_if(log_warnings, "desktop_notifier - no notifications on this desktop: %s\n",
                    why ? why : "unknown");
    }
};

namespace {

using state_ptr = std::shared_ptr<desktop_notifier::state>;

// Takes back the state_ptr that send allocated and frees it on return. A reply counts as answered;
// an error counts as refused and is logged at most once.
void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<state_ptr> kept(static_cast<state_ptr*>(data));
    desktop_notifier::state& s = **kept;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
        s.seen.answered++;
        g_variant_unref(reply);
        return;
    }
    s.seen.refused++;
    s.unavailable(error ? error->message : nullptr);
    if (error)
        g_error_free(error);
}

// Per the notification specification: replaces_id 0 asks for a new notification, an empty icon
// means no icon, no actions are offered, and an expiry of -1 leaves the timeout to the server.
void send(const state_ptr& s, const desktop_notice& notice) {
    GVariantBuilder actions, hints;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string("im.received"));
    // Counted as sent before the answer; answered plus refused catches up as callbacks arrive.
    s->seen.sent++;
    g_dbus_connection_call(s->connection, service_name, service_path, service_name, "Notify",
                           g_variant_new("(susssasa{sv}i)", app_name, 0u, "", notice.title.c_str(),
                                         notice.body.c_str(), &actions, &hints, -1),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr,
                           on_answer, new state_ptr(s));
}

// On failure, every queued notice is counted as refused and dropped. On success, the queue is sent
// in arrival order.
void on_connected(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<state_ptr> kept(static_cast<state_ptr*>(data));
    const state_ptr& s = *kept;
    GError* error = nullptr;
    s->connection = g_dbus_connection_new_for_address_finish(result, &error);
    if (!s->connection) {
        s->bus = desktop_notifier::state::bus_state::unavailable;
        s->seen.refused += (int)s->waiting.size();
        s->waiting.clear();
        s->unavailable(error ? error->message : nullptr);
        if (error)
            g_error_free(error);
        return;
    }
    s->bus = desktop_notifier::state::bus_state::ready;
    while (!s->waiting.empty()) {
        // The notice is copied into the message before pop_front destroys it.
        send(s, s->waiting.front());
        s->waiting.pop_front();
    }
}

} // namespace

desktop_notifier::desktop_notifier() : s(std::make_shared<state>()) {}

desktop_notifier::~desktop_notifier() = default;

desktop_notifier::counts desktop_notifier::so_far() const {
    return s->seen;
}

void desktop_notifier::notify(const desktop_notice& notice) {
    switch (s->bus) {
    case state::bus_state::ready:
        send(s, notice);
        return;
    case state::bus_state::unavailable:
        s->seen.refused++;
        return;
    case state::bus_state::connecting:
        // When the queue is full, the oldest notice is dropped and refused; for example, with 16
        // waiting, a 17th pushes out the first.
        if (s->waiting.size() >= max_waiting) {
            s->waiting.pop_front();
            s->seen.refused++;
        }
        s->waiting.push_back(notice);
        return;
    case state::bus_state::none:
        break;
    }
    // The session bus's address as the library finds it; a bus it would have to start itself
    // ("autolaunch:") is no bus: the notification is not worth a process.
    GError* error = nullptr;
    // This only looks up the address; the connection itself is opened asynchronously below.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address || g_str_has_prefix(address, "autolaunch:")) {
        s->bus = state::bus_state::unavailable;
        s->seen.refused++;
        s->unavailable(error ? error->message : "no session bus");
        if (error)
            g_error_free(error);
        g_free(address);
        return;
    }
    // The state is set to connecting before the call starts, so later notify calls queue instead
    // of opening a second connection.
    s->bus = state::bus_state::connecting;
    s->waiting.push_back(notice);
    // A raw address needs both flags: client authentication, and registering on the message bus so
    // that named services can be called.
    g_dbus_connection_new_for_address(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, on_connected, new state_ptr(s));
    g_free(address);
}

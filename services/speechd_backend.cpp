// speechd_backend: a threaded libspeechd connection. Plain text only, so markup in a server's line
// is read out rather than obeyed; the service's end and cancel notifications find their connection
// through a small registry, since the library's callbacks carry no pointer of ours.
#include "services/speechd_backend.h"

#include "util/debug_log.h"

#include <cstdlib>
#include <mutex>
#include <speech-dispatcher/libspeechd.h>
#include <vector>

namespace {

class speechd_backend;

// Connections by client id; a notification for a connection that has gone is dropped.
std::mutex registry_mutex;
std::vector<std::pair<size_t, speechd_backend*>> registry;

class speechd_backend : public speech_backend {
  public:
    ~speechd_backend() override { close(); }

    bool open(std::string* error) override {
        char* why = nullptr;
        connection = spd_open2("kestrel", "game", nullptr, SPD_MODE_THREADED, nullptr, 1, &why);
        if (!connection) {
            *error = why ? why : "the speech service could not be reached";
            free(why);
            return false;
        }
        free(why);
        {
            std::lock_guard<std::mutex> lock(registry_mutex);
            registry.emplace_back((size_t)spd_get_client_id(connection), this);
        }
        connection->callback_end = &notified;
        connection->callback_cancel = &notified;
        if (spd_set_data_mode(connection, SPD_DATA_TEXT) != 0 ||
            spd_set_notification_on(connection, SPD_END) != 0 ||
            spd_set_notification_on(connection, SPD_CANCEL) != 0) {
            *error = "the speech service refused the connection's settings";
            close();
            return false;
        }
        return true;
    }

    // Text priority: a screen reader's speech (its key echo, a line it reviews) cuts the line
    // short at once instead of waiting behind it; the next line goes out only when the last has
    // ended, so the service never holds a backlog of ours.
    long say(const std::string& text) override {
        if (!connection)
            return -1;
        const int id = spd_say(connection, SPD_TEXT, text.c_str());
        return id < 0 ? -1 : (long)id;
    }

    void cancel() override {
        if (connection)
            spd_cancel(connection);
    }

  private:
    void close() {
        if (!connection)
            return;
        {
            std::lock_guard<std::mutex> lock(registry_mutex);
            for (size_t i = 0; i < registry.size(); i++)
                if (registry[i].second == this) {
                    registry.erase(registry.begin() + (long)i);
                    break;
                }
        }
        // Joins the library's notification thread, so no callback runs for us afterwards.
        spd_close(connection);
        connection = nullptr;
    }

    static void notified(size_t msg_id, size_t client, SPDNotificationType type) {
        std::lock_guard<std::mutex> lock(registry_mutex);
        for (const auto& entry : registry)
            if (entry.first == client && entry.second->finished)
                entry.second->finished((long)msg_id, type == SPD_EVENT_CANCEL);
    }

    SPDConnection* connection = nullptr;
};

} // namespace

std::unique_ptr<speech_backend> make_speechd_backend() {
    return std::make_unique<speechd_backend>();
}

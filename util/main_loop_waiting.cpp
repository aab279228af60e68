#include "util/main_loop_waiting.h"

#include <glib.h>
#include <vector>

bool main_loop_has_waiting_events() {
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context))
        return false;
    // What is ready without a poll (a due timer, events the toolkit already read), highest
    // priority first; then the descriptors of the sources at default priority and above, looked
    // at without waiting.
    gint ready_priority = G_MAXINT;
    bool waiting =
        g_main_context_prepare(context, &ready_priority) && ready_priority <= G_PRIORITY_DEFAULT;
    if (!waiting) {
        // Asked every 2 ms while a flood is read, on the main thread only: the list is kept.
        static std::vector<GPollFD> fds(32);
        gint timeout = 0;
        gint count = g_main_context_query(context, G_PRIORITY_DEFAULT, &timeout, fds.data(),
                                          (gint)fds.size());
        if (count > (gint)fds.size()) {
            fds.resize((size_t)count);
            count = g_main_context_query(context, G_PRIORITY_DEFAULT, &timeout, fds.data(), count);
        }
        if (count > 0 && g_poll(fds.data(), (guint)count, 0) > 0)
            for (gint i = 0; i < count && !waiting; i++)
                waiting = (fds[(size_t)i].revents &
                           (fds[(size_t)i].events | G_IO_ERR | G_IO_HUP | G_IO_NVAL)) != 0;
    }
    g_main_context_release(context);
    return waiting;
}

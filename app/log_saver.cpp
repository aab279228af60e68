// log_saver: the snapshot on the GUI thread, the file on a worker, the message back by the
// application's queue.
#include "app/log_saver.h"

#include <ctime>
#include <wx/app.h>

log_saver::~log_saver() {
    if (worker.joinable())
        worker.join();
}

bool log_saver::start(ansi_display_core& display, const std::string& path, log_format format,
                      std::function<void(const std::string& message)> done) {
    if (running.load())
        return false;
    if (worker.joinable())
        worker.join(); // the last save finished; its thread is collected here
    running = true;
    auto snapshot = std::make_shared<log_snapshot>(take_log_snapshot(display));
    const time_t now = time(nullptr);
    std::weak_ptr<bool> still_here = alive;
    worker = std::thread([this, snapshot, path, format, now, done, still_here] {
        const std::string message = save_logfile(*snapshot, path, format, now);
        running = false;
        if (wxTheApp)
            wxTheApp->CallAfter([done, message, still_here] {
                if (still_here.lock() && done)
                    done(message);
            });
    });
    return true;
}

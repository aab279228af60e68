// log_saver: "Save Logfile" without stopping the window. A snapshot of the main text is taken at
// once; the file is written on a thread of its own, and the main window is told when it is done
// or why it failed.
#pragma once

#include "text/log_export.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class ansi_display_core;

class log_saver {
  public:
    log_saver() = default;
    // Waits for a save in progress: the file is finished before the program goes.
    ~log_saver();
    log_saver(const log_saver&) = delete;
    log_saver& operator=(const log_saver&) = delete;

    // Starts saving display's text to path; done(message) runs later on the GUI thread with the
    // message for the main window. False (nothing started) while another save is running.
    bool start(ansi_display_core& display, const std::string& path, log_format format,
               std::function<void(const std::string& message)> done);
    bool busy() const { return running.load(); }

  private:
    std::thread worker;
    std::atomic<bool> running{false};
    // Gone with the saver: a message that arrives afterwards is dropped.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

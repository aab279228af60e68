// notification_bus: a private session bus for tests of desktop notifications, with no service
// files (nothing starts on its own), dbus-monitor writing down every Notify call it carries, and
// on demand the notification daemon (dunst) on a display.
#pragma once

#include "tests/support/process.h"

#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace test_support {

// A private session bus with no service files (nothing starts on its own), and dbus-monitor
// writing down every Notify call it carries.
class private_bus {
  public:
    private_bus() {
        const std::string config = dir.path() + "/bus.conf";
        write_file(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                           "Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:path=" +
                               dir.path() +
                               "/bus</listen><auth>EXTERNAL</auth>"
                               "<policy context=\"default\"><allow send_destination=\"*\" "
                               "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow "
                               "own=\"*\"/></policy></busconfig>\n");
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0)
            return;
        daemon = spawn({"dbus-daemon", "--config-file=" + config, "--print-address=1", "--nofork"},
                       environment_with({}), "", pipe_fds[1]);
        close(pipe_fds[1]);
        read_line(pipe_fds[0], 10000, &address);
        close(pipe_fds[0]);
        if (address.empty())
            return;
        monitor_file = dir.path() + "/monitor.txt";
        monitor_fd = open(monitor_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        monitor = spawn({"dbus-monitor", "--address", address,
                         "interface='org.freedesktop.Notifications',member='Notify'"},
                        environment_with({}), "", monitor_fd);
        // The monitor is listening once it has written its own greeting.
        for (int i = 0; i < 200 && file_size(monitor_file) <= 0; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~private_bus() {
        if (service > 0)
            stop_process(service);
        if (monitor > 0)
            stop_process(monitor);
        if (monitor_fd >= 0)
            close(monitor_fd);
        if (daemon > 0)
            stop_process(daemon);
    }
    bool ok() const { return !address.empty() && monitor > 0; }
    // The notification daemon on display, on this bus.
    bool start_service(const std::string& display) {
        service = spawn({"dunst"}, environment_with({"DISPLAY=" + display,
                                                     "DBUS_SESSION_BUS_ADDRESS=" + address,
                                                     "HOME=" + dir.path()}));
        // Up once it owns the service's name.
        for (int i = 0; i < 250; i++) {
            int code = -1;
            const std::string owner = run_capture(
                {"dbus-send", "--bus=" + address, "--print-reply", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                 "string:org.freedesktop.Notifications"},
                environment_with({}), 5000, &code);
            if (owner.find("boolean true") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Stops the notification daemon: the bus has no notification service any more.
    void stop_service() {
        if (service > 0)
            stop_process(service);
        service = -1;
    }
    std::string recorded() const { return read_file(monitor_file); }

    temp_dir dir;
    std::string address;
    pid_t daemon = -1, monitor = -1, service = -1;
    std::string monitor_file;
    int monitor_fd = -1;
};

} // namespace test_support

// Test helper: speech-dispatcher started with a configuration of its own and a recording module.
#include "tests/support/speech_daemon.h"

#include <chrono>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace test_support {

namespace {

// How long the daemon gets to load its module and listen.
constexpr int start_wait_ms = 10000;

bool socket_answers(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const bool ok = connect(fd, (sockaddr*)&address, sizeof address) == 0;
    close(fd);
    return ok;
}

} // namespace

speech_daemon::speech_daemon(double seconds_per_message) {
    const std::string& d = dir.path();
    socket_path = d + "/speechd.sock";
    said_path = d + "/said.txt";
    mkdir((d + "/conf").c_str(), 0700);
    mkdir((d + "/conf/modules").c_str(), 0700);
    // The module's own command writes the text down; the daemon still opens an audio output for
    // its modules, so it gets ALSA's null device.
    write_file(d + "/conf/speechd.conf", "LogLevel 3\n"
                                         "LogDir \"" +
                                             d +
                                             "\"\n"
                                             "AudioOutputMethod \"alsa\"\n"
                                             "AudioALSADevice \"null\"\n"
                                             "AddModule \"recorder\" \"sd_generic\" "
                                             "\"recorder.conf\"\n"
                                             "DefaultModule recorder\n"
                                             "DefaultLanguage \"en\"\n");
    char pause[32];
    snprintf(pause, sizeof pause, "%.3f", seconds_per_message);
    write_file(d + "/conf/modules/recorder.conf",
               "GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> " + said_path + "; sleep " +
                   pause +
                   "\"\n"
                   // One message is one line of the file: the module would otherwise cut it
                   // at every full stop, so the only delimiter is a byte text never holds.
                   "GenericDelimiters \"\x01\"\n"
                   "AddVoice \"en\" \"male1\" \"plain\"\n"
                   "GenericLanguage \"en\" \"en\" \"utf-8\"\n");
    write_file(said_path, "");
    pid = spawn({"speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", d + "/conf",
                 "--communication-method", "unix_socket", "--socket-path", socket_path,
                 "--pid-file", d + "/speechd.pid"},
                environment_with({}, {"SPEECHD_ADDRESS"}), d);
    if (pid <= 0)
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(start_wait_ms);
    while (!socket_answers(socket_path)) {
        if (wait_exit(pid, 0) != -1) {
            pid = -1; // it gave up by itself (its log says why)
            return;
        }
        if (std::chrono::steady_clock::now() > until) {
            stop_process(pid);
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

speech_daemon::~speech_daemon() {
    if (pid > 0)
        stop_process(pid);
}

std::vector<std::string> speech_daemon::said() const {
    std::vector<std::string> lines;
    const std::string text = read_file(said_path);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos)
            break; // a line still being written
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool speech_daemon::wait_for_said(
    const std::function<bool(const std::vector<std::string>&)>& condition, int timeout_ms) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (condition(said()))
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string speech_daemon::log() const {
    return read_file(dir.path() + "/speech-dispatcher.log");
}

} // namespace test_support

// Test helper: a FIFO-backed ALSA capture device and a configuration without any device.
#include "tests/support/alsa_capture.h"

#include "tests/support/process.h"

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

// The .asoundrc is written before the FIFO is made, so home points its default output at the FIFO
// even when mkfifo fails. In that case, or when open fails, fd stays -1, ok() is false and no
// reader thread starts.
alsa_capture::alsa_capture(const std::string& home, long bytes_per_second, size_t keep_bytes)
    : keep(keep_bytes) {
    const std::string fifo = home + "/alsa-capture.raw";
    write_file(home + "/.asoundrc", "pcm.!default {\n"
                                    "    type file\n"
                                    "    slave.pcm \"null\"\n"
                                    "    file \"" +
                                        fifo +
                                        "\"\n"
                                        "    format \"raw\"\n"
                                        "}\n");
    if (mkfifo(fifo.c_str(), 0600) != 0)
        return;
    // Open without waiting for a writer; the player opens its end when it starts.
    fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        reader = std::thread([this, bytes_per_second] { read_loop(bytes_per_second); });
}

// running is cleared before the join because read_loop checks it once per pass. Its longest wait
// in a pass is the 20 ms poll or a short sleep, so the join returns soon. The descriptor is closed
// only after the thread no longer uses it.
alsa_capture::~alsa_capture() {
    running = false;
    if (reader.joinable())
        reader.join();
    if (fd >= 0)
        close(fd);
}

std::vector<uint8_t> alsa_capture::kept() const {
    std::lock_guard<std::mutex> hold(lock);
    return bytes;
}

void alsa_capture::read_loop(long bytes_per_second) {
    const auto start = std::chrono::steady_clock::now();
    uint8_t chunk[16384];
    while (running) {
        size_t want = sizeof chunk;
        if (bytes_per_second > 0) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // allowed is how far the reader may get ahead of elapsed time. Example: at 176400
            // bytes per second, 0.5 s after start with 80000 bytes read, allowed is 88200 - 80000
            // = 8200, so at most 8200 bytes are read. At 0 or below it sleeps 5 ms instead, and
            // the writer blocks on a full FIFO.
            const long allowed = (long)(seconds * (double)bytes_per_second) - total_bytes;
            if (allowed <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            want = std::min(want, (size_t)allowed);
        }
        pollfd p = {fd, POLLIN, 0};
        // No writer yet, or one between streams: a FIFO then polls as hung up or not ready.
        if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) {
            // A FIFO without a writer reports hang-up at once rather than after the poll time-out,
            // so this sleep keeps the loop from spinning.
            if (p.revents & POLLHUP)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        const ssize_t n = read(fd, chunk, want);
        if (n <= 0)
            continue;
        total_bytes += n;
        std::lock_guard<std::mutex> hold(lock);
        // room is what is still free of keep. Example: keep 1000, 900 kept, n 300 gives 100
        // inserted. Once bytes holds keep bytes, later reads only raise total_bytes.
        const size_t room = keep - std::min(keep, bytes.size());
        bytes.insert(bytes.end(), chunk, chunk + std::min(room, (size_t)n));
    }
}

void write_alsa_without_device(const std::string& home) {
    write_file(home + "/.asoundrc", "pcm.!default {\n"
                                    "    type hw\n"
                                    "    card 29\n"
                                    "}\n");
}

// Any /dev/snd entry whose name starts with "pcm" counts. A missing or unreadable directory means
// no cards.
bool machine_has_sound_cards() {
    DIR* dir = opendir("/dev/snd");
    if (!dir)
        return false;
    bool found = false;
    while (dirent* e = readdir(dir))
        if (std::string(e->d_name).rfind("pcm", 0) == 0)
            found = true;
    closedir(dir);
    return found;
}

} // namespace test_support

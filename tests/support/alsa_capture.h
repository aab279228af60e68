// Test helper: ALSA configurations for a temporary HOME, one whose default output device writes
// the raw samples into a FIFO that a thread of the test reads, one without any usable device.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// Makes home's default ALSA output the "file" plugin over the "null" device, writing raw frames
// into a FIFO in home. The null device has no clock, so the player writes as fast as the FIFO
// takes the bytes: this object reads them on its own thread at most bytes_per_second (0: as fast
// as they come), which makes the reader the output's clock. The first keep_bytes bytes are kept.
class alsa_capture {
  public:
    alsa_capture(const std::string& home, long bytes_per_second, size_t keep_bytes);
    // Stops reading; a player still writing then gets a broken pipe.
    ~alsa_capture();
    alsa_capture(const alsa_capture&) = delete;
    alsa_capture& operator=(const alsa_capture&) = delete;

    bool ok() const { return fd >= 0; }
    std::vector<uint8_t> kept() const;
    long total() const { return total_bytes; } // read so far, kept or not

  private:
    void read_loop(long bytes_per_second);

    int fd = -1;
    size_t keep;
    mutable std::mutex lock;
    std::vector<uint8_t> bytes;
    std::atomic<long> total_bytes{0};
    std::atomic<bool> running{true};
    std::thread reader;
};

// Makes home's default ALSA output a sound card that does not exist.
void write_alsa_without_device(const std::string& home);

// True when this machine has sound card devices, which ALSA offers whatever home says.
bool machine_has_sound_cards();

} // namespace test_support

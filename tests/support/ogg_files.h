// Test helper: Ogg Vorbis files made by sox and oggenc, and their samples as oggdec decodes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct tone {
    double seconds = 0.5;
    int rate = 44100;
    int channels = 1;
    int frequency = 440;
    // Peak amplitude as a fraction of full scale; 0.3 keeps every sample far below 16383, so the
    // mixer's limiter passes them unchanged.
    double volume = 0.3;
    // The stream's serial number; two files joined into a chain need different ones.
    int serial = 4711;
};

// Writes a sine tone as Ogg Vorbis to path (directories made). False when a tool failed.
bool make_ogg(const std::string& path, const tone& t);

// The file's samples as `oggdec -R` writes them: signed 16-bit little-endian, interleaved.
std::vector<int16_t> oggdec_samples(const std::string& path);

} // namespace test_support

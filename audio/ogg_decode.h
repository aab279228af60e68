// Decoding a whole Ogg Vorbis file into 16-bit PCM in memory, with every size checked first.
#pragma once

#include <cstddef>
#include <cstdint>

// The one format the mixer plays.
constexpr int ogg_playable_rate = 44100;
constexpr int ogg_playable_max_channels = 2;
// Largest encoded file read into memory. Ten seconds of stereo at 44100 Hz (the most any sound
// may decode to) take a few hundred kilobytes even at the highest Vorbis quality; 8 MB leaves
// room for anything honest and stops a huge file from filling memory before it is even parsed.
constexpr int64_t ogg_max_file_bytes = 8ll << 20;

// Result codes of the decoders.
enum ogg_decode_code {
    ogg_decode_ok = 0,
    ogg_decode_cannot_open = 1,
    ogg_decode_bad_stream = 2, // not Ogg Vorbis, a broken or chained stream
    ogg_decode_too_large = 3,  // over max_bytes (or over ogg_max_file_bytes encoded)
    ogg_decode_bad_format = 4, // rate or channel count the mixer cannot play; both are reported
};

// What a decode produced. Owns data (malloc'ed) until release or destruction.
struct ogg_decode_result {
    uint8_t* data = nullptr;
    int64_t size = 0; // bytes of data: signed 16-bit little-endian, interleaved
    int rate = 0;
    int channels = 0;

    ogg_decode_result() = default;
    ~ogg_decode_result() { release(); }
    ogg_decode_result(const ogg_decode_result&) = delete;
    ogg_decode_result& operator=(const ogg_decode_result&) = delete;
    void release();
    // Hands data over to the caller, who frees it with free().
    uint8_t* take();
};

// The decoder over an encoded file held in memory. The total it will produce is computed from
// the stream's own claim in 64 bits and checked against max_bytes, and the rate (must be
// ogg_playable_rate) and channels (1..ogg_playable_max_channels) are checked before anything is
// allocated; a chained stream is refused. Samples beyond the claimed total are cut.
int vorn_ogg_decode_from_memory(const uint8_t* bytes, size_t length, int64_t max_bytes,
                                ogg_decode_result* result);

// The decoder over an open descriptor: it must be a regular file of at most ogg_max_file_bytes,
// read whole and decoded from memory. The descriptor stays open.
int vorn_ogg_decode_from_fd(int fd, int64_t max_bytes, ogg_decode_result* result);

// The decoder over a path: opened without following a final link and without blocking.
int vorn_ogg_decode_from_file_to_memory(const char* path, int64_t max_bytes,
                                        ogg_decode_result* result);

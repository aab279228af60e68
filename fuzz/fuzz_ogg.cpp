// libFuzzer target: the Ogg Vorbis wrapper over files held in memory, with the sound pack's cap.
#include "audio/ogg_decode.h"

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool ok) {
    if (!ok)
        abort();
}

// Ten seconds of 16-bit stereo at 44100 Hz, as the sound pack asks.
constexpr int64_t decode_cap = 1764000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ogg_decode_result r;
    const int code = vorn_ogg_decode_from_memory(data, size, decode_cap, &r);
    require(code >= ogg_decode_ok && code <= ogg_decode_bad_format);
    if (code != ogg_decode_ok) {
        require(r.data == nullptr && r.size == 0);
        return 0;
    }
    require(r.size >= 0 && r.size <= decode_cap && r.size % 2 == 0);
    require(r.rate == ogg_playable_rate && r.channels >= 1 && r.channels <= 2);
    require((r.size == 0) == (r.data == nullptr) || r.size == 0);
    // Every byte handed out was written by the decoder (MemorySanitizer would say; here the
    // sanitizer at least sees every byte read).
    int64_t sum = 0;
    for (int64_t i = 0; i < r.size; i++)
        sum += r.data[i];
    require(sum >= 0);
    return 0;
}

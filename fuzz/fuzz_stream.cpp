// Fuzz target: the stream decoder and the tag dispatcher over arbitrary bytes and chunk splits.
#include "net/stream_decoder.h"
#include "net/tag_dispatcher.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Touches every byte it is given, so the sanitizers see any read past a payload's end.
volatile unsigned sink_checksum;

// Reads up to the terminating NUL, so a payload that lacks one runs past its buffer where the
// sanitizer sees it. Adding the sum to the volatile sink keeps the reads from being dropped.
void touch(const char* s) {
    unsigned sum = 0;
    for (; *s; s++)
        sum += (unsigned char)*s;
    sink_checksum += sum;
}

// One object stands in for every receiver interface the dispatcher calls. String callbacks pass
// their argument to touch and numeric ones fold into the checksum, so each value handed over is
// read in full.
class checking_receivers : public session_tag_sink,
                           public automap_tag_sink,
                           public status_tag_sink,
                           public status_bar_tag_sink,
                           public group_tag_sink,
                           public button_tag_sink,
                           public popup_tag_sink,
                           public text_target_sink,
                           public channel_tag_sink,
                           public sound_tag_sink,
                           public config_tag_sink {
  public:
    void login(const char* n) override { touch(n); }
    // The map data comes with a count rather than a terminator, so exactly n bytes are read, NUL
    // bytes included.
    void automap_map(const char* d, int n) override {
        for (int i = 0; i < n; i++)
            sink_checksum += (unsigned char)d[i];
    }
    void automap_walkfail(const char* d) override { touch(d); }
    void direction_buttons_enable(bool) override {}
    void exit_code(unsigned code) override { sink_checksum += code; }
    void automap_areaname(const char* d) override { touch(d); }
    void combat_started() override {}
    void combat_ended() override {}
    void set_uuid(const char* d) override { touch(d); }
    void set_enemy(const char* d) override { touch(d); }
    void group_update(const char* d) override { touch(d); }
    void set_experience(const char* d) override { touch(d); }
    void set_vitals(const char* d) override { touch(d); }
    void sound(const char* d) override { touch(d); }
    void hint_buttons_clear() override {}
    void window_create(const char* d) override { touch(d); }
    void append(const char* w) override { touch(w); }
    void unappend() override {}
    void chdiv(const char* c) override { touch(c); }
    void chudiv() override {}
    void divert(const char* w) override { touch(w); }
    void undivert() override {}
    void config_cmd_process(const char* d) override { touch(d); }
    void update_sky_display(const char* d) override { touch(d); }
    void set_conditions(const char* d) override { touch(d); }
    void fkey_setup(const char* n, long k, const char* d) override {
        touch(n);
        touch(d);
        sink_checksum += (unsigned)k;
    }
    // Checked the same way as a function key setup: both strings are read and the number is
    // summed.
    void hint_setup(const char* n, long k, const char* d) override { fkey_setup(n, k, d); }
    void colorflash(const char* a) override { touch(a); }
    bool colorflash_enabled() const override { return true; }
    void ping_answer() override {}
    void set_login_phase(login_phase p) override { sink_checksum += (unsigned)p; }

    tag_sinks all() { return all_sinks_to(this); }
};

class dispatching_sink : public decoder_sink {
  public:
    void begin_chunk() override {}
    void end_chunk() override {}
    void text_run(const char* bytes, int length) override {
        // The decoder must leave a NUL right after each run; a missing one stops the fuzzer at
        // once.
        if (bytes[length] != 0)
            __builtin_trap();
        for (int i = 0; i < length; i++)
            sink_checksum += (unsigned char)bytes[i];
    }
    void tagged_data(const char* name, const char* data, int length) override {
        // A shorter strlen is allowed, since the payload may itself hold NUL bytes; only a string
        // reaching past length traps.
        if ((int)strlen(data) > length)
            __builtin_trap(); // the payload is terminated at its length
        // The receivers live as long as the sink, so one set serves every chunk of the input.
        process_tagged_data(name, data, length, receivers.all());
    }
    void set_hidden_mode() override {}
    void set_normal_mode() override {}
    void beep() override {}
    checking_receivers receivers;
};

} // namespace

// The first byte chooses the chunk size pattern; the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // With no bytes there is no pattern byte to read.
    if (size == 0)
        return 0;
    const unsigned pattern = data[0];
    const char* stream = (const char*)data + 1;
    const size_t length = size - 1;
    stream_decoder decoder;
    dispatching_sink sink;
    size_t at = 0;
    unsigned step = 0;
    while (at < length) {
        // Pattern 0 feeds the whole stream in one call. Any other pattern gives sizes from 1 to 97
        // that shift each step: pattern 1 gives 1 + 31 = 32 at step 0 and 1 + 48 = 49 at step 1.
        size_t chunk = pattern == 0 ? length : 1 + ((pattern * 31u + step * 17u) % 97u);
        // The last chunk is clipped to the bytes left.
        if (chunk > length - at)
            chunk = length - at;
        decoder.process(stream + at, (int)chunk, sink);
        at += chunk;
        step++;
        // Pattern 255 also resets the decoder after every seventh chunk, so decoding restarts in
        // the middle of the stream.
        if (pattern == 255 && step % 7 == 0)
            decoder.reset();
    }
    return 0;
}

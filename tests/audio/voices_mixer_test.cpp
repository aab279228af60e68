// The voices' exact samples, the limiter's table and the mixer's sums and lists.
#include "audio/audio_mixer.h"
#include "tests/support/log_capture.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace {

struct frame {
    int16_t left, right;
    bool operator==(const frame& o) const { return left == o.left && right == o.right; }
};

// Every frame a voice produces, up to and including the call that reports its end (which may
// produce none), and how many calls reported that more follow.
struct voice_run {
    std::vector<frame> frames;
    int calls_with_more = 0;
};

voice_run run_voice(vorn_audio_object& v, int limit = 100000) {
    voice_run run;
    for (int i = 0; i < limit; i++) {
        int16_t l = -32768, r = -32768; // a voice that ends without a sample leaves these alone
        const int more = v.next_sample(&l, &r);
        if (l != -32768 || r != -32768)
            run.frames.push_back({l, r});
        if (!more)
            return run;
        run.calls_with_more++;
    }
    ADD_FAILURE() << "voice never ended";
    return run;
}

std::vector<int> lefts(const voice_run& run) {
    std::vector<int> out;
    for (const frame& f : run.frames)
        out.push_back(f.left);
    return out;
}

TEST(Voices, NoiseTickIsExactly352SamplesOfTheSameBurstOnBothSides) {
    vorn_audio_noise_tick tick;
    const voice_run run = run_voice(tick);
    ASSERT_EQ(run.frames.size(), 352u);
    EXPECT_EQ(run.calls_with_more, 351); // the last sample comes with the end
    const std::vector<int> l = lefts(run);
    EXPECT_EQ(std::vector<int>(l.begin(), l.begin() + 8),
              (std::vector<int>{-813, -574, -898, -140, -748, -1297, -1087, -742}));
    EXPECT_EQ(std::vector<int>(l.end() - 4, l.end()), (std::vector<int>{-5, -5, -2, -1}));
    for (const frame& f : run.frames)
        ASSERT_EQ(f.left, f.right);
}

TEST(Voices, WallBumpIsA661SampleTriangleTurningAt8192) {
    vorn_audio_wall_bump bump;
    const voice_run run = run_voice(bump);
    ASSERT_EQ(run.frames.size(), 661u);
    EXPECT_EQ(run.calls_with_more, 660);
    const std::vector<int> l = lefts(run);
    EXPECT_EQ(std::vector<int>(l.begin(), l.begin() + 3), (std::vector<int>{74, 148, 222}));
    // The step turns once the value reaches the limit: 111 x 74 = 8214.
    EXPECT_EQ(std::vector<int>(l.begin() + 109, l.begin() + 113),
              (std::vector<int>{8140, 8214, 8140, 8066}));
    EXPECT_EQ(*std::max_element(l.begin(), l.end()), 8214);
    EXPECT_EQ(*std::min_element(l.begin(), l.end()), -8214);
    EXPECT_EQ(std::vector<int>(l.end() - 3, l.end()), (std::vector<int>{518, 444, 370}));
    for (const frame& f : run.frames)
        ASSERT_EQ(f.left, f.right);
}

TEST(Voices, PlayoutsReadLittleEndianSamplesAndNeverPastTheBuffer) {
    // 0x1234, -1, then a stray byte that is never played.
    const uint8_t five[] = {0x34, 0x12, 0xFF, 0xFF, 0x77};
    const uint8_t nine[] = {0x01, 0x00, 0x02, 0x80, 0xFE, 0x7F, 0x00, 0x80, 0x55};
    struct row {
        const char* what;
        bool stereo;
        const uint8_t* data;
        size_t size;
        std::vector<frame> expected;
    };
    const row rows[] = {
        {"mono over 5 bytes", false, five, 5, {{0x1234, 0x1234}, {-1, -1}}},
        {"stereo over 5 bytes", true, five, 5, {{0x1234, -1}}},
        {"stereo over 9 bytes", true, nine, 9, {{1, -32766}, {32766, -32768}}},
        {"mono over 1 byte", false, five, 1, {}},
        {"stereo over 3 bytes", true, five, 3, {}},
        {"empty", false, five, 0, {}},
        {"no buffer", true, nullptr, 1000, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::unique_ptr<vorn_audio_object> v;
        if (r.stereo)
            v = std::make_unique<vorn_audio_playout_stereo_memory>(r.data, r.size, nullptr);
        else
            v = std::make_unique<vorn_audio_playout_mono_memory>(r.data, r.size, nullptr);
        const voice_run run = run_voice(*v);
        EXPECT_EQ(run.frames, r.expected);
        EXPECT_EQ(run.calls_with_more, (int)r.expected.size()); // the end brings no sample
    }
}

TEST(Limiter, TableEndsJoinsAndTheStepAtMinus131072) {
    const int64_t big = std::numeric_limits<int64_t>::max();
    const int64_t small = std::numeric_limits<int64_t>::min();
    const struct {
        int64_t in;
        int out;
    } rows[] = {
        {0, 0},
        {16383, 16383},
        {-16383, -16383},
        {16384, 16384},
        {32767, 20479},
        {32768, 20480},
        {65534, 24575}, // two full-scale voices
        {65535, 24575},
        {65536, 24576},
        {131071, 28671},
        {131072, 28672},
        {262143, 32767},
        {262144, 32767},
        {big, 32767},
        {-16384, -16384},
        {-32767, -20480},
        {-32768, -20480},
        {-65535, -24576},
        {-65536, -24576},
        {-131071, -28672},
        {-131072, -28671}, // one step back up
        {-262143, -32767},
        {-262144, -32767},
        {small, -32767},
    };
    for (const auto& r : rows)
        EXPECT_EQ(compress(r.in), r.out) << r.in;
}

TEST(Limiter, RisesByAtMostOneAndStepsBackOnlyAfterMinus131072) {
    int previous = compress(-300000);
    for (int64_t s = -299999; s <= 300000; s++) {
        const int out = compress(s);
        ASSERT_NE(out, -32768) << s;
        if (s == -131071) // -131072 gave -28671, one above
            ASSERT_EQ(out, previous - 1) << s;
        else
            ASSERT_TRUE(out == previous || out == previous + 1) << s << " " << previous;
        previous = out;
    }
}

// A voice with fixed samples and length, which counts its destruction.
class counted_voice : public vorn_audio_object {
  public:
    counted_voice(int16_t l, int16_t r, int length, int* destroyed)
        : l(l), r(r), remaining(length), destroyed(destroyed) {}
    ~counted_voice() override {
        if (destroyed)
            (*destroyed)++;
    }
    int next_sample(int16_t* left, int16_t* right) override {
        *left = l;
        *right = r;
        return remaining-- >= 2;
    }

  private:
    int16_t l, r;
    int remaining;
    int* destroyed;
};

std::vector<int16_t> mix(audio_mixer& m, unsigned long frames) {
    std::vector<int16_t> out(frames * 2, 12345);
    m.mix_buffer(out.data(), frames);
    return out;
}

TEST(Mixer, SilenceWithoutVoicesAndFullScaleVoicesCompressed) {
    audio_mixer m;
    EXPECT_EQ(mix(m, 1024), std::vector<int16_t>(2048, 0));

    m.add(std::make_unique<counted_voice>(32767, -32767, 10, nullptr));
    m.add(std::make_unique<counted_voice>(32767, -32767, 10, nullptr));
    const std::vector<int16_t> out = mix(m, 1);
    EXPECT_EQ(out[0], 24575);
    EXPECT_EQ(out[1], -24576);

    // The most voices there may be, all at full scale, saturate instead of wrapping.
    audio_mixer full;
    for (int i = 0; i < audio_mixer::max_active_voices; i++)
        full.add(std::make_unique<counted_voice>(32767, -32768, 10, nullptr));
    const std::vector<int16_t> loud = mix(full, 1);
    EXPECT_EQ(loud[0], 32767);
    EXPECT_EQ(loud[1], -32767);
}

// The stream may stop once it has played only silence for a while: only buffers that begin with
// nothing to mix count, and a voice handed over starts the count again.
TEST(Mixer, SilenceCountsWholeEmptyBuffersFromTheLastVoice) {
    audio_mixer m;
    EXPECT_EQ(m.silence(), 0u);
    mix(m, 1024);
    mix(m, 512);
    EXPECT_EQ(m.silence(), 1536u);

    m.add(std::make_unique<counted_voice>(5, 5, 100, nullptr));
    EXPECT_EQ(m.silence(), 0u) << "a voice handed over is to be heard";
    EXPECT_EQ(mix(m, 1024)[2 * 99], 5);
    EXPECT_EQ(m.silence(), 0u) << "the buffer the voice ended in is not silence";
    EXPECT_EQ(mix(m, 1024), std::vector<int16_t>(2048, 0));
    EXPECT_EQ(m.silence(), 1024u);
    m.reset_silence();
    EXPECT_EQ(m.silence(), 0u);
}

TEST(Mixer, EndedVoicesWaitOnTheFinishedListUntilReaped) {
    int destroyed = 0; // these outlive the mixer, which destroys what it still holds
    sound_guard guard;
    audio_mixer m;
    const uint8_t pcm[6] = {1, 0, 2, 0, 3, 0};
    m.add(std::make_unique<vorn_audio_playout_mono_memory>(pcm, sizeof pcm, &guard));
    m.add(std::make_unique<counted_voice>(100, 200, 2, &destroyed));
    EXPECT_EQ(guard.live, 1);

    // Frame 1: both play. Frame 2: the counted voice ends with its sample. Frame 3: the playout
    // gives its last sample. Frame 4: it ends with none.
    const std::vector<int16_t> out = mix(m, 5);
    EXPECT_EQ(out, (std::vector<int16_t>{101, 201, 102, 202, 3, 3, 0, 0, 0, 0}));
    EXPECT_EQ(m.active_count(), 0);
    EXPECT_EQ(m.finished_count(), 2);
    // Mixing destroys nothing: the guard still counts the playout.
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(guard.live, 1);

    m.reap(false);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(guard.live, 0);
    EXPECT_EQ(m.finished_count(), 0);
}

TEST(Mixer, ReapKeepsPlayingVoicesUnlessAllAreAsked) {
    int destroyed = 0; // outlives the mixer, which destroys what it still holds
    audio_mixer m;
    m.add(std::make_unique<counted_voice>(1, 1, 100, &destroyed));
    m.reap(false);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(m.active_count(), 1);
    m.reap(true);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(m.active_count(), 0);
}

TEST(Mixer, VoicesBeyondTheCapAreDroppedAndLogged) {
    log_capture log(2);
    int destroyed = 0; // outlives the mixer, which destroys what it still holds
    audio_mixer m;
    for (int i = 0; i < audio_mixer::max_active_voices; i++)
        ASSERT_TRUE(m.add(std::make_unique<counted_voice>(1, 1, 10, &destroyed)));
    EXPECT_EQ(log.text(), "");
    EXPECT_FALSE(m.add(std::make_unique<counted_voice>(1, 1, 10, &destroyed)));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(m.active_count(), audio_mixer::max_active_voices);
    EXPECT_EQ(log.text(), "Warning in add_voice() - 256 voices already playing, dropping one.\n");
    EXPECT_EQ(mix(m, 1)[0], 256);
}

// The callback takes the active list's lock once per buffer and lets each voice add a stretch of
// frames at once; frame by frame with a lock per frame must give the very same samples and move
// the same voices, whatever the buffer size and wherever a voice ends.
void add_mixed_voices(audio_mixer& m, const std::vector<uint8_t>& pcm) {
    m.add(std::make_unique<vorn_audio_noise_tick>());
    m.add(std::make_unique<vorn_audio_wall_bump>());
    m.add(std::make_unique<vorn_audio_playout_mono_memory>(pcm.data(), 1001, nullptr));
    m.add(std::make_unique<vorn_audio_playout_mono_memory>(pcm.data() + 7, 2048, nullptr));
    m.add(std::make_unique<vorn_audio_playout_stereo_memory>(pcm.data() + 1, 2403, nullptr));
    m.add(std::make_unique<vorn_audio_playout_stereo_memory>(pcm.data() + 3, 4096, nullptr));
    m.add(std::make_unique<vorn_audio_noise_tick>());
    m.add(std::make_unique<counted_voice>(30000, -30000, 500, nullptr));
    m.add(std::make_unique<counted_voice>(30000, -30000, 1500, nullptr));
}

TEST(Mixer, BufferAtOnceGivesTheSamplesOfFrameByFrame) {
    std::vector<uint8_t> pcm(5000);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = (uint8_t)(i * 7 + 3);

    for (unsigned long buffer : {1024ul, 1ul, 37ul, 100ul, 352ul, 1500ul}) {
        SCOPED_TRACE(buffer);
        audio_mixer per_buffer, per_frame;
        add_mixed_voices(per_buffer, pcm);
        add_mixed_voices(per_frame, pcm);
        const unsigned long total = 2048;
        for (unsigned long done = 0; done < total; done += buffer) {
            const unsigned long n = std::min(buffer, total - done);
            const std::vector<int16_t> a = mix(per_buffer, n);
            std::vector<int16_t> b(n * 2);
            for (unsigned long i = 0; i < n; i++)
                per_frame.mix_sample(&b[2 * i], &b[2 * i + 1]);
            ASSERT_EQ(a, b) << "from frame " << done;
            ASSERT_EQ(per_buffer.active_count(), per_frame.active_count());
            ASSERT_EQ(per_buffer.finished_count(), per_frame.finished_count());
        }
        EXPECT_EQ(per_buffer.active_count(), 0);
        EXPECT_EQ(per_buffer.finished_count(), 9);
    }
}

} // namespace

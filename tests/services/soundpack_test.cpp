// The Ogg wrapper against oggdec, and the sound pack through the real mixer: exact samples, the
// custom override and its refusal, three playouts at most, a long file never decoded twice, a
// sound that appears later, hostile names and files that never play, and decoding on the
// cache's worker: a sound plays at the tick that takes its decode, unless that came too late.
#include "audio/audio_mixer.h"
#include "audio/ogg_decode.h"
#include "services/soundpack.h"
#include "tests/audio/fake_audio_device.h"
#include "tests/support/log_capture.h"
#include "tests/support/ogg_files.h"
#include "tests/support/process.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace test_support;

namespace {

std::vector<int16_t> as_samples(const ogg_decode_result& r) {
    std::vector<int16_t> s((size_t)r.size / 2);
    memcpy(s.data(), r.data, s.size() * 2);
    return s;
}

// The tones every test here uses, made once per test program.
class OggFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        files = new temp_dir;
        const std::string d = files->path();
        ASSERT_TRUE(make_ogg(d + "/mono.ogg", {0.3, 44100, 1, 440}));
        ASSERT_TRUE(make_ogg(d + "/stereo.ogg", {0.25, 44100, 2, 660}));
        ASSERT_TRUE(make_ogg(d + "/low.ogg", {0.2, 22050, 1, 330}));
        ASSERT_TRUE(make_ogg(d + "/three.ogg", {0.2, 44100, 3, 550}));
        ASSERT_TRUE(make_ogg(d + "/long.ogg", {12, 44100, 2, 220}));
        ASSERT_TRUE(make_ogg(d + "/ten.ogg", {10, 44100, 2, 250}));
        ASSERT_TRUE(make_ogg(d + "/other.ogg", {0.2, 44100, 1, 880, 0.3, 4712}));
    }
    static void TearDownTestSuite() {
        delete files;
        files = nullptr;
    }
    static std::string file(const std::string& name) { return files->path() + "/" + name; }
    static temp_dir* files;
};
temp_dir* OggFiles::files = nullptr;

TEST_F(OggFiles, DecodesExactlyAsOggdec) {
    for (const char* name : {"mono.ogg", "stereo.ogg", "ten.ogg"}) {
        ogg_decode_result r;
        ASSERT_EQ(
            vorn_ogg_decode_from_file_to_memory(file(name).c_str(), sound_decode_max_bytes, &r),
            ogg_decode_ok)
            << name;
        EXPECT_EQ(r.rate, 44100);
        EXPECT_EQ(as_samples(r), oggdec_samples(file(name))) << name;
    }
    ogg_decode_result r;
    ASSERT_EQ(
        vorn_ogg_decode_from_file_to_memory(file("ten.ogg").c_str(), sound_decode_max_bytes, &r),
        ogg_decode_ok);
    EXPECT_EQ(r.size, sound_decode_max_bytes); // ten seconds fill the cap exactly
}

TEST_F(OggFiles, RefusesWhatCannotBePlayed) {
    temp_dir d;
    const std::string mono = read_file(file("mono.ogg"));
    write_file(d.path() + "/chained.ogg", mono + read_file(file("other.ogg")));
    write_file(d.path() + "/text.ogg", "0123456789 10 not a sound\n");
    write_file(d.path() + "/empty.ogg", "");
    write_file(d.path() + "/header-only.ogg", mono.substr(0, 58));
    ASSERT_EQ(mkfifo((d.path() + "/fifo.ogg").c_str(), 0600), 0);
    ASSERT_EQ(symlink(file("mono.ogg").c_str(), (d.path() + "/link.ogg").c_str()), 0);
    const struct {
        std::string path;
        int64_t max_bytes;
        int code;
        int rate, channels;
    } cases[] = {
        {file("low.ogg"), sound_decode_max_bytes, ogg_decode_bad_format, 22050, 1},
        {file("three.ogg"), sound_decode_max_bytes, ogg_decode_bad_format, 44100, 3},
        {file("long.ogg"), sound_decode_max_bytes, ogg_decode_too_large, 44100, 2},
        {file("mono.ogg"), 1023, ogg_decode_too_large, 0, 0},
        {file("mono.ogg"), 1024, ogg_decode_too_large, 44100, 1},
        {d.path() + "/chained.ogg", sound_decode_max_bytes, ogg_decode_bad_stream, 44100, 1},
        {d.path() + "/text.ogg", sound_decode_max_bytes, ogg_decode_bad_stream, 0, 0},
        {d.path() + "/empty.ogg", sound_decode_max_bytes, ogg_decode_bad_stream, 0, 0},
        {d.path() + "/header-only.ogg", sound_decode_max_bytes, ogg_decode_bad_stream, 0, 0},
        {d.path() + "/missing.ogg", sound_decode_max_bytes, ogg_decode_cannot_open, 0, 0},
        {d.path() + "/fifo.ogg", sound_decode_max_bytes, ogg_decode_cannot_open, 0, 0},
        {d.path() + "/link.ogg", sound_decode_max_bytes, ogg_decode_cannot_open, 0, 0},
    };
    for (const auto& c : cases) {
        ogg_decode_result r;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(vorn_ogg_decode_from_file_to_memory(c.path.c_str(), c.max_bytes, &r), c.code)
            << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.path;
        EXPECT_EQ(r.data, nullptr) << c.path;
        if (c.rate) {
            EXPECT_EQ(r.rate, c.rate) << c.path;
            EXPECT_EQ(r.channels, c.channels) << c.path;
        }
    }
}

// The decoding worker's clock: it stands still unless a test moves it.
int64_t clock_now = 0;
int64_t test_clock() {
    return clock_now;
}

// A pack in a temporary configuration directory, played through the engine on a fake device.
class Soundpack : public OggFiles {
  protected:
    void SetUp() override {
        pack = cfg.path() + "/soundpack";
        ASSERT_EQ(engine.start_audio(), 1);
        ASSERT_TRUE(dev.run_callback()); // past the start-up
        clock_now = 0;
        sounds.decoded().clock_ms = test_clock;
    }

    // The sound of name once the worker has decoded it.
    sound_entry* decoded(const char* name) {
        sounds.get_sound_data(name);
        EXPECT_TRUE(sounds.settle());
        return sounds.get_sound_data(name);
    }
    // A tag, and the tick that takes its decode.
    void tag(const char* data) {
        sounds.sound(data);
        EXPECT_TRUE(sounds.settle());
    }
    void TearDown() override { engine.stop_audio(); }

    void put(const std::string& relative, const std::string& source) {
        const std::string path = pack + "/" + relative;
        run_capture({"mkdir", "-p", path.substr(0, path.rfind('/'))}, {}, 5000);
        write_file(path, read_file(file(source)));
    }

    // Renders buffers until n frames are out; returns the interleaved samples.
    std::vector<int16_t> render(size_t frames) {
        std::vector<int16_t> out;
        while (out.size() < frames * 2) {
            dev.run_callback();
            out.insert(out.end(), dev.last_buffer.begin(), dev.last_buffer.end());
        }
        out.resize(frames * 2);
        return out;
    }

    // What a decoded file sounds like on the stereo output: mono goes to both sides.
    static std::vector<int16_t> as_output(const std::vector<int16_t>& samples, int channels) {
        if (channels == 2)
            return samples;
        std::vector<int16_t> out;
        for (int16_t s : samples) {
            out.push_back(s);
            out.push_back(s);
        }
        return out;
    }

    bool silent(size_t frames) {
        for (int16_t s : render(frames))
            if (s != 0)
                return false;
        return true;
    }

    temp_dir cfg;
    std::string pack;
    fake_audio_device dev;
    audio_engine engine{dev};
    // Destroyed before the engine; TearDown has stopped every voice that reads its samples.
    vorn_soundpack sounds{engine, cfg.path().c_str()};
};

TEST_F(Soundpack, TagPlaysTheFilesExactSamples) {
    put("combat/hit1.ogg", "mono.ogg");
    put("ambient/wind.ogg", "stereo.ogg");
    for (const auto& c : {std::make_pair("combat/hit1 extra words", "mono.ogg"),
                          std::make_pair("ambient/wind", "stereo.ogg")}) {
        tag(c.first);
        const std::vector<int16_t> expected =
            as_output(oggdec_samples(file(c.second)), c.second[0] == 'm' ? 1 : 2);
        EXPECT_EQ(render(expected.size() / 2), expected) << c.first;
        EXPECT_TRUE(silent(2048)) << c.first;
    }
    // "Enable Sounds" off: nothing plays.
    sounds.sounds_on = [] { return false; };
    tag("combat/hit1");
    EXPECT_TRUE(silent(4096));
}

TEST_F(Soundpack, CustomOverrideAndItsRefusal) {
    put("combat/hit1.ogg", "mono.ogg");
    put("custom/hit1.ogg", "stereo.ogg");
    put("combat/swing.ogg", "mono.ogg");
    put("custom/swing.ogg", "low.ogg"); // 22050 Hz
    log_capture log(3);
    ASSERT_NE(decoded("combat/hit1"), nullptr);
    EXPECT_EQ(sounds.get_sound_data("combat/hit1")->state, sound_from_custom);
    tag("combat/hit1");
    const std::vector<int16_t> custom = oggdec_samples(file("stereo.ogg"));
    EXPECT_EQ(render(custom.size() / 2), custom);

    sound_entry* swing = decoded("combat/swing");
    ASSERT_NE(swing, nullptr);
    EXPECT_EQ(swing->state, sound_from_pack);
    EXPECT_EQ(swing->channels, 1);
    EXPECT_NE(log.text().find("Error in vorn_soundpack::load_from_file() - file '" + cfg.path() +
                              "/soundpack/custom/swing.ogg' had unusable sample rate 22050.\n"),
              std::string::npos)
        << log.text();
    tag("combat/swing");
    EXPECT_EQ(render(swing->size / 2), as_output(oggdec_samples(file("mono.ogg")), 1));
}

TEST_F(Soundpack, AtMostThreePlayoutsOfOneSound) {
    put("combat/hit1.ogg", "mono.ogg");
    // Four tags before the decode arrives: three wait for it and play at the tick.
    for (int i = 0; i < 4; i++)
        sounds.sound("combat/hit1");
    EXPECT_EQ(engine.mixer().active_count(), 0);
    ASSERT_TRUE(sounds.settle());
    EXPECT_EQ(engine.mixer().active_count(), 3);
    render(oggdec_samples(file("mono.ogg")).size() + 2048);
    // Four once it is decoded: the fourth is refused while three play.
    log_capture log(3);
    for (int i = 0; i < 4; i++)
        sounds.sound("combat/hit1");
    EXPECT_EQ(engine.mixer().active_count(), 3);
    EXPECT_NE(log.text().find("vorn_soundpack::parse_audio_tag() - too many simultaneous playouts "
                              "of 'soundpack/combat/hit1.ogg'\n"),
              std::string::npos);
    // Three at once: each sample three times over, through the limiter.
    const std::vector<int16_t> one = as_output(oggdec_samples(file("mono.ogg")), 1);
    const std::vector<int16_t> mixed = render(one.size() / 2);
    for (size_t i = 0; i < one.size(); i += 997)
        EXPECT_EQ(mixed[i], compress(3 * (int64_t)one[i])) << i;
    // Once they ended, a new request plays again.
    render(2048);
    sounds.sound("combat/hit1");
    EXPECT_EQ(engine.mixer().active_count(), 1);
}

TEST_F(Soundpack, LongFileIsNeverPlayedNorDecodedAgain) {
    put("ambient/long.ogg", "long.ogg");
    log_capture log(3);
    EXPECT_EQ(decoded("ambient/long"), nullptr);
    EXPECT_NE(log.text().find("exceeds available decode space"), std::string::npos) << log.text();
    // Even a good file in its place is not looked at again during this run.
    put("ambient/long.ogg", "mono.ogg");
    log_capture again(3);
    tag("ambient/long");
    EXPECT_EQ(again.text(), "vorn_soundpack::parse_audio_tag - no sound available for "
                            "'ambient/long'\n");
    EXPECT_TRUE(silent(2048));
}

TEST_F(Soundpack, MissingSoundPlaysOnceFetched) {
    log_capture log(3);
    tag("magic/recall");
    EXPECT_NE(log.text().find("vorn_soundpack::get_sound_data() - file "
                              "'soundpack/magic/recall.ogg' not found.\n"),
              std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find("vorn_soundpack::parse_audio_tag - no sound available for "
                              "'magic/recall'\n"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(sounds.cached_sounds(), 0); // nothing kept for a name that was not found
    put("magic/recall.ogg", "mono.ogg");
    tag("magic/recall");
    const std::vector<int16_t> expected = as_output(oggdec_samples(file("mono.ogg")), 1);
    EXPECT_EQ(render(expected.size() / 2), expected);
    EXPECT_EQ(sounds.cached_sounds(), 1);
}

TEST_F(Soundpack, HostileNamesAndFilesNeverPlay) {
    // The bait: a good sound outside the pack, reachable only by escaping it.
    const std::string outside = cfg.path() + "/outside";
    run_capture({"mkdir", "-p", outside}, {}, 5000);
    write_file(outside + "/bait.ogg", read_file(file("mono.ogg")));
    write_file(cfg.path() + "/bait.ogg", read_file(file("mono.ogg")));
    put("combat/real.ogg", "mono.ogg");
    ASSERT_EQ(symlink((outside + "/bait.ogg").c_str(), (pack + "/link.ogg").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (pack + "/linkdir").c_str()), 0);
    ASSERT_EQ(mkdir((pack + "/custom").c_str(), 0700), 0);
    ASSERT_EQ(symlink((outside + "/bait.ogg").c_str(), (pack + "/custom/bait.ogg").c_str()), 0);
    ASSERT_EQ(mkfifo((pack + "/fifo.ogg").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/tty", (pack + "/tty.ogg").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (pack + "/zero.ogg").c_str()), 0);

    const std::string names[] = {
        "../bait",
        "../outside/bait",
        "combat/../../bait",
        "/" + outside.substr(1) + "/bait",
        "./../bait",
        "..\\bait",
        "combat//real",
        "combat/./real",
        "link",
        "linkdir/bait",
        "x/bait", // the custom override is a link
        "fifo",
        "tty",
        "zero",
        std::string("combat/real\x01"),
        std::string("combat/\x1b[2Jreal"),
        std::string(sound_name_max + 1, 'a'),
        std::string(sound_name_max - 4, 'a') + "/real",
        "",
    };
    for (const std::string& name : names) {
        const auto start = std::chrono::steady_clock::now();
        tag(name.c_str());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << name;
        EXPECT_EQ(engine.mixer().active_count(), 0) << name;
    }
    EXPECT_TRUE(silent(4096));
    EXPECT_EQ(sounds.cached_sounds(), 0);
    // The longest name that fits plays when its file is there: the key keeps its ".ogg".
    std::string longest;
    for (int i = 0; i < 4; i++)
        longest += std::string(240, (char)('c' + i)) + "/";
    longest += std::string((size_t)sound_name_max - longest.size(), 'z');
    ASSERT_EQ(longest.size(), (size_t)sound_name_max);
    put(longest + ".ogg", "mono.ogg");
    tag(longest.c_str());
    EXPECT_EQ(engine.mixer().active_count(), 1);
}

// The tick may rest while the pack has nothing to do; a tag gives it work until the sound's
// decode is taken, the sound has played and ended, its voice is destroyed and the stream has
// stopped after its silence.
TEST_F(Soundpack, TickHasWorkFromATagUntilTheSoundIsOverAndTheStreamStopped) {
    put("combat/hit1.ogg", "mono.ogg");
    // Ticks while it says it has work, each with the buffers of one tick (20 ms) played; false
    // if it still had work after limit ticks.
    const auto tick_while_work = [&](int limit) {
        for (int n = 0; n < limit && sounds.tick_has_work(); n++) {
            render(882);
            sounds.tick();
        }
        return !sounds.tick_has_work();
    };
    EXPECT_TRUE(sounds.tick_has_work()) << "a running stream is to stop after its silence";
    ASSERT_TRUE(tick_while_work(100));
    EXPECT_TRUE(engine.stream_resting());

    sounds.sound("combat/hit1");
    EXPECT_TRUE(sounds.tick_has_work()) << "the decode is to be taken";
    ASSERT_TRUE(sounds.decoded().wait_idle(10000));
    EXPECT_TRUE(sounds.tick_has_work()) << "decoded, not taken yet";
    sounds.tick();
    EXPECT_EQ(engine.mixer().active_count(), 1);
    EXPECT_TRUE(sounds.tick_has_work()) << "the voice plays";
    const int sound_ticks = (int)oggdec_samples(file("mono.ogg")).size() / 882 + 1;
    const int rest_ticks = audio_engine::rest_after_ms / 20 + 2;
    ASSERT_TRUE(tick_while_work(sound_ticks + rest_ticks + 2));
    EXPECT_EQ(engine.mixer().active_count() + engine.mixer().finished_count(), 0);
    EXPECT_TRUE(engine.stream_resting());
}

TEST_F(Soundpack, ASoundPlaysAtTheTickThatTakesItsDecodeUnlessThatIsTooLate) {
    put("combat/hit1.ogg", "mono.ogg");
    put("combat/miss.ogg", "stereo.ogg");
    // The tag only hands the name over: nothing is decoded on this thread.
    sounds.sound("combat/hit1");
    EXPECT_EQ(sounds.cached_sounds(), 0);
    EXPECT_EQ(engine.mixer().active_count(), 0);
    ASSERT_TRUE(sounds.decoded().wait_idle(10000));
    EXPECT_EQ(sounds.cached_sounds(), 0) << "taken only by the tick";
    clock_now = sound_late_play_max_ms; // just in time
    sounds.tick();
    EXPECT_EQ(sounds.cached_sounds(), 1);
    EXPECT_EQ(engine.mixer().active_count(), 1);
    const std::vector<int16_t> hit = as_output(oggdec_samples(file("mono.ogg")), 1);
    EXPECT_EQ(render(hit.size() / 2), hit);

    // Decoded later than a player would still connect with its event: skipped, and kept, so the
    // next tag plays at once.
    log_capture log(3);
    clock_now = 1000;
    sounds.sound("combat/miss");
    ASSERT_TRUE(sounds.decoded().wait_idle(10000));
    clock_now = 1000 + sound_late_play_max_ms + 1;
    sounds.tick();
    EXPECT_EQ(engine.mixer().active_count(), 0);
    EXPECT_NE(log.text().find("vorn_soundpack::tick() - sound 'soundpack/combat/miss.ogg' decoded "
                              "501 ms after it was asked for, not played.\n"),
              std::string::npos)
        << log.text();
    sounds.sound("combat/miss");
    EXPECT_EQ(engine.mixer().active_count(), 1);
    EXPECT_EQ(sounds.cached_sounds(), 2);
    // Bytes of 16-bit samples as decoded: one channel for the hit, two for the miss.
    EXPECT_EQ(sounds.cached_bytes(), (int64_t)(oggdec_samples(file("mono.ogg")).size() +
                                               oggdec_samples(file("stereo.ogg")).size()) *
                                         2);
}

} // namespace

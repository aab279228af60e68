// Test helper: Ogg Vorbis files through sox and oggenc, decoded again by oggdec.
#include "tests/support/ogg_files.h"

#include "tests/support/process.h"

#include <cstring>
#include <unistd.h>

namespace test_support {

bool make_ogg(const std::string& path, const tone& t) {
    const std::string directory = path.substr(0, path.rfind('/'));
    int code = -1;
    run_capture({"mkdir", "-p", directory}, {}, 5000, &code);
    if (code != 0)
        return false;
    const std::string wav = path + ".wav";
    run_capture({"sox", "-n", "-r", std::to_string(t.rate), "-c", std::to_string(t.channels), "-b",
                 "16", wav, "synth", std::to_string(t.seconds), "sine", std::to_string(t.frequency),
                 "vol", std::to_string(t.volume)},
                {}, 60000, &code);
    if (code != 0)
        return false;
    // A fixed serial number makes the same tone the same file on every run.
    run_capture({"oggenc", "-Q", "--serial", std::to_string(t.serial), "-o", path, wav}, {}, 60000,
                &code);
    unlink(wav.c_str());
    return code == 0;
}

std::vector<int16_t> oggdec_samples(const std::string& path) {
    const std::string raw = path + ".raw";
    int code = -1;
    run_capture({"oggdec", "-Q", "-R", "-o", raw, path}, {}, 60000, &code);
    std::vector<int16_t> samples;
    if (code != 0)
        return samples;
    const std::string bytes = read_file(raw);
    unlink(raw.c_str());
    samples.resize(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

} // namespace test_support

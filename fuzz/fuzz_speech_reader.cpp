// libFuzzer target: the server's text as speech hears it. Runs of text for the main window, a
// channel or a pop-up, ticks between them, and the lines and review lines that come out.
//
// Input: bytes of text, where 0x01 starts a new run (the next byte chooses its destination: bits
// 0-1 the name, bit 2 whether the main window shows it, bit 3 whether the name is a channel's)
// and 0x02 is one tick. The reader drops both bytes anyway, as it drops every control byte but
// the line feed and the tab. The channels' runs also go to the channels' recent lines, whose
// keys are pressed at every tick.
#include "app/channel_ear.h"
#include "app/speech_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void require(bool ok) {
    if (!ok)
        abort();
}

// Well-formed UTF-8 with no control character: what a voice is given.
bool speakable(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char b = (unsigned char)s[i];
        if (b < 0x20 || b == 0x7F)
            return false;
        if (b < 0x80) {
            i++;
            continue;
        }
        // Latin-1 comes out as two-byte sequences only.
        if ((b & 0xE0) != 0xC0 || i + 1 >= s.size() || ((unsigned char)s[i + 1] & 0xC0) != 0x80)
            return false;
        const unsigned code = ((b & 0x1Fu) << 6) | ((unsigned char)s[i + 1] & 0x3Fu);
        if (code < 0xA0 || code > 0xFF)
            return false;
        i += 2;
    }
    return true;
}

const std::string long_name(300, 'n');
const char* const names[4] = {nullptr, "chat", long_name.c_str(), "\xC9t\xE9\x1b[1m"};

std::vector<std::string> drain(speech_reader& reader) {
    std::vector<std::string> out;
    std::string line;
    while (reader.completed().next(&line))
        out.push_back(line);
    while (reader.urgent().next(&line))
        out.push_back(line);
    return out;
}

// chat cuts in, the long name is silent, the rest are spoken.
channel_speech_mode mode_of(const std::string& channel) {
    return channel == "chat"     ? channel_speech_mode::interrupt
           : channel.size() > 40 ? channel_speech_mode::silent
                                 : channel_speech_mode::speak;
}

void check(channel_ear& ear) {
    require(ear.channel_count() <= channel_ear::max_channels);
    for (int step = -1; step <= 1; step++) {
        const std::string said = ear.choose(step);
        require(speakable(said) && said.size() <= channel_ear::max_name_bytes * 2 + 40);
        for (int n = 0; n <= channel_ear::recent_line_count + 1; n++) {
            const std::string line = ear.recent(n);
            require(speakable(line));
            require(line.size() <= 2 * channel_ear::max_line_bytes);
        }
    }
}

void check(speech_reader& reader) {
    require(reader.completed().waiting() <= speech_queue::max_waiting_lines);
    require(reader.urgent().waiting() <= speech_queue::max_waiting_lines);
    for (int n = 0; n <= speech_reader::review_line_count + 1; n++) {
        const std::string line = reader.recent_line(n);
        require(speakable(line));
        require(line.size() <=
                2 * (speech_reader::max_label_bytes + speech_queue::max_line_bytes) + 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = (const char*)data;

    // Framed: runs to several destinations with ticks between.
    speech_reader framed;
    framed.set_active(true);
    framed.set_channel_modes(mode_of);
    channel_ear ear;
    size_t told = 0;
    ear.set_listener([&](const std::string& channel, const std::string& line) {
        require(speakable(channel) && !channel.empty() &&
                channel.size() <= 2 * channel_ear::max_name_bytes);
        require(speakable(line) && !line.empty());
        told++;
    });
    const char* label = nullptr;
    bool in_main = true, channel = false;
    size_t start = 0;
    for (size_t i = 0; i <= size; i++) {
        if (i < size && bytes[i] != 0x01 && bytes[i] != 0x02)
            continue;
        framed.text_run(bytes + start, i - start, label, in_main, channel);
        check(framed);
        if (channel && label)
            ear.text_run(label, bytes + start, i - start);
        if (i < size && bytes[i] == 0x02) {
            framed.tick();
            check(ear);
        } else if (i + 1 < size) {
            const unsigned char choice = (unsigned char)bytes[++i];
            label = names[choice & 3];
            in_main = (choice & 4) == 0;
            channel = (choice & 8) != 0;
        }
        start = i + 1;
    }
    for (int i = 0; i < speech_reader::partial_line_ticks; i++)
        framed.tick();
    check(framed);
    ear.end_diversion();
    check(ear);
    for (const std::string& line : drain(framed)) {
        require(speakable(line));
        require(!line.empty());
    }

    // Unframed: the same bytes to the main window whole and split at a point the input chooses
    // say the same lines.
    speech_reader whole, split;
    whole.set_active(true);
    split.set_active(true);
    whole.text_run(bytes, size, nullptr, true);
    const size_t cut = size ? (unsigned char)bytes[0] % (size + 1) : 0;
    split.text_run(bytes, cut, nullptr, true);
    split.text_run(bytes + cut, size - cut, nullptr, true);
    require(drain(whole) == drain(split));
    require(whole.recent_line(1) == split.recent_line(1));
    return 0;
}

// The stream decoder: every framing case fed whole, one byte at a time and split at every
// offset, with the same result.
#include "net/stream_decoder.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Keeps what the decoder produced as a list of events.
class recording_sink : public decoder_sink {
  public:
    // Counts begin_chunk calls; the bracketing test expects exactly one for each process call.
    void begin_chunk() override { chunks++; }
    void end_chunk() override {}
    void text_run(const char* bytes, int length) override {
        // Reading bytes[length] requires each run to be zero-terminated just past its length,
        // which the decoder must provide.
        EXPECT_EQ(bytes[length], 0) << "runs are terminated";
        events.push_back({'T', std::string(bytes, (size_t)length)});
        runs++;
    }
    // The reported length is stored next to the payload, so a length that disagrees with the data
    // shows in the expected strings, e.g. G(hp,1 2,3).
    void tagged_data(const char* name, const char* data, int length) override {
        events.push_back({'G', std::string(name) + "," + std::string(data, (size_t)length) + "," +
                                   std::to_string(length)});
    }
    void set_hidden_mode() override { events.push_back({'H', ""}); }
    void set_normal_mode() override { events.push_back({'N', ""}); }
    void beep() override { events.push_back({'B', ""}); }
    std::vector<std::pair<char, std::string>> events;
    int chunks = 0, runs = 0;
};

// The events as text, neighbouring text runs joined: how a chunk is split decides only where
// runs end.
std::string joined(const std::vector<std::pair<char, std::string>>& events,
                   bool without_bells = false) {
    std::string out;
    bool last_was_text = false;
    for (const auto& e : events) {
        // A skipped bell also leaves last_was_text unchanged, so the text runs on each side of it
        // still merge.
        if (without_bells && e.first == 'B')
            continue;
        if (e.first == 'T' && last_was_text) {
            // A text run after another text run is inserted before the closing parenthesis of the
            // previous T(...), so "a" then "b" become T(ab).
            out.insert(out.size() - 1, e.second);
            continue;
        }
        last_was_text = e.first == 'T';
        if (e.first == 'T' || e.first == 'G')
            out += std::string(1, e.first) + "(" + e.second + ")";
        else
            out += e.first;
    }
    return out;
}

// Each call builds a new decoder and feeds it the pieces that end at the cut offsets, which must
// be ascending and inside the input; the last piece runs to the end.
std::vector<std::pair<char, std::string>> feed(const std::string& input,
                                               const std::vector<size_t>& cuts) {
    stream_decoder d;
    recording_sink sink;
    size_t from = 0;
    for (size_t cut : cuts) {
        d.process(input.data() + from, (int)(cut - from), sink);
        from = cut;
    }
    d.process(input.data() + from, (int)(input.size() - from), sink);
    return sink.events;
}

struct decoder_case {
    const char* what;
    std::string input;
    std::string expected; // events with neighbouring text runs joined
};

std::vector<decoder_case> cases() {
    // Each pair sits on both sides of a limit: a 63-character name still dispatches while 64
    // aborts, and a 14999-byte payload dispatches while 15000 is discarded.
    const std::string name63(63, 'n'), name64(64, 'n');
    const std::string data14999(14999, 'd'), data15000(15000, 'd');
    return {
        {"literal semicolon", "a;;b", "T(a;b)"},
        {"tagged message", ";sgroup;x y;egroup;", "G(group,x y,3)"},
        {"bare tag", ";tbclear;", "G(bclear,,0)"},
        {"text around a tag", "one;shp;1 2;ehp;two", "T(one)G(hp,1 2,3)T(two)"},
        {"end without start", "a;efoo;b", "T(ab)"},
        {"stray semicolon", "a;xb", "T(a;xb)"},
        {"63-character name", ";s" + name63 + ";v;e" + name63 + ";", "G(" + name63 + ",v,1)"},
        {"64-character name aborts", ";s" + name64 + ";v;", "T(;v)"},
        {"14999-byte payload", ";sbig;" + data14999 + ";ebig;", "G(big," + data14999 + ",14999)"},
        {"15000-byte payload discarded", ";sbig;" + data15000 + ";ebig;after", "T(after)"},
        {"telnet WILL ECHO ignored",
         "a\xff\xfb\x01"
         "b",
         "T(ab)"},
        {"telnet DONT ECHO hides",
         "pw\xff\xfe\x01"
         "x",
         "T(pw)HT(\nx)"},
        {"telnet DO ECHO shows", "\xff\xfd\x01ok", "NT(ok)"},
        {"IAC IAC yields nothing",
         "a\xff\xff"
         "b",
         "T(ab)"},
        {"other telnet options ignored", "\xff\xfd\x18z", "T(z)"},
        {"bell inside text",
         "ab\x07"
         "cd",
         "BT(abcd)"},
        {"CR dropped in payload, kept in text", "x\r;sa;1\r2;ea;", "T(x\r)G(a,12,2)"},
        {"mismatched end marker still dispatches", ";sa;1;eb;", "G(a,1,1)"},
    };
}

TEST(StreamDecoder, EveryCaseWholeByteByByteAndSplitAnywhere) {
    // Warnings from the malformed cases are captured so they do not clutter the output.
    log_capture quiet(1);
    for (const decoder_case& c : cases()) {
        const auto whole = feed(c.input, {});
        EXPECT_EQ(joined(whole), c.expected) << c.what;
        // A bell sounds where it arrives, so only its place among split runs may differ.
        const std::string same = joined(whole, true);
        std::vector<size_t> every;
        // Cuts at every offset from 1 to size - 1 give one-byte pieces.
        for (size_t i = 1; i < c.input.size(); i++)
            every.push_back(i);
        EXPECT_EQ(joined(feed(c.input, every), true), same) << c.what << " (byte by byte)";
        // Every single split (skipped for the huge payloads: byte by byte covers them).
        if (c.input.size() < 200) {
            for (size_t cut = 1; cut < c.input.size(); cut++)
                ASSERT_EQ(joined(feed(c.input, {cut}), true), same) << c.what << " cut " << cut;
        }
    }
}

TEST(StreamDecoder, BellDoesNotSplitTheRunAndChunksAreBracketed) {
    stream_decoder d;
    recording_sink sink;
    std::string input = "ab\x07"
                        "cd";
    // "ab\x07cd" is fed in one call, so the test expects one text run and one begin_chunk.
    d.process(input.data(), (int)input.size(), sink);
    EXPECT_EQ(sink.runs, 1);
    EXPECT_EQ(sink.chunks, 1);
    // Long text is handed on in runs of at most 2560 bytes.
    recording_sink big;
    std::string text(6000, 'x');
    d.process(text.data(), (int)text.size(), big);
    // 6000 bytes in runs of at most 2560 take three runs: 2560 + 2560 + 880.
    EXPECT_EQ(big.runs, 3);
}

TEST(StreamDecoder, WarningsNameTheMarkers) {
    log_capture log(2);
    // The input chains, in order, an end marker with no start, a stray semicolon, a 64-character
    // start name, mismatched start and end names, and a 15000-byte payload, so each warning fires
    // in a single feed.
    const std::string input = std::string("a;efoo;;x;s") + std::string(64, 'k') + ";sone;1;etwo;" +
                              ";sq;" + std::string(15000, 'd');
    feed(input, {});
    const std::string text = log.text();
    // Each expected piece is searched for anywhere in the log, and some are only prefixes that
    // stop before the part of the input that is quoted back.
    for (const char* expected : {
             "Warning in vorn_mw::process_socket_data(), end tag '' without start tag.\n",
             "Warning in vorn_mw::process_socket_data(), semicolon found?\nCurrent string data "
             "->x;s",
             "Warning in vorn_mw::process_socket_data(), kxs tag 'kkkk",
             "Warning vorn_mw::process_socket_data(), kxe tag 'two' does not match kxs tag "
             "'one'.\n",
             "Warning in vorn_mw::process_socket_data(), tagged data was too long, discarding.\n",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // A fresh capture isolates the double-start warning, which must name the tag that was open
    // before.
    log_capture log2(2);
    feed(";sa;1;sb;2;eb;", {});
    EXPECT_NE(log2.text().find("double start tags?  Previous was 'a'.\n"), std::string::npos);
}

TEST(StreamDecoder, ResetAbandonsAnOpenTag) {
    stream_decoder d;
    recording_sink sink;
    std::string first = ";sgro";
    d.process(first.data(), (int)first.size(), sink);
    // After ";sgro" the decoder is partway through a start-tag name.
    EXPECT_EQ(d.get_state(), stream_decoder::start_tag_name_state);
    // reset drops the partial name, so the next chunk is read as plain text instead of finishing
    // "group".
    d.reset();
    std::string second = "up;x;egroup;";
    d.process(second.data(), (int)second.size(), sink);
    // "up" is text now, ";x" a stray semicolon, ";egroup;" an end marker without a start.
    EXPECT_EQ(joined(sink.events), "T(up;x)");
}

TEST(StreamDecoder, TextRouting) {
    // Each row gives divert, channel_on and dupe, followed by the expected channel, main window
    // and current target flags.
    struct {
        bool divert, channel_on, dupe;
        bool channel, main_window, target;
    } table[] = {
        {false, true, true, false, false, true},
        {true, true, false, true, false, false},
        {true, true, true, true, true, false},
        {true, false, false, true, true, false},
    };
    for (const auto& t : table) {
        // The rows show that without divert only the current target gets text; with divert the
        // channel always does, and the main window also does when dupe is set or the channel is
        // off.
        text_destinations d = route_text_run(t.divert, t.channel_on, t.dupe);
        EXPECT_EQ(d.channel, t.channel);
        EXPECT_EQ(d.main_window, t.main_window);
        EXPECT_EQ(d.current_target, t.target);
    }
}

} // namespace

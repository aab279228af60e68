// Channels by ear without a display: each channel's recent lines, unread counts and the chosen
// channel; the speech modes as the reader and the voice apply them, on both voices; and the
// player's "//speech channel" words against a configuration store.
#include "app/channel_ear.h"
#include "app/channel_speech_command.h"
#include "app/screen_reader_feed.h"
#include "app/speech_control.h"
#include "config/dconfig.h"

#include "tests/services/fake_speech_backend.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace test_support;

namespace {

struct heard_line {
    std::string channel, line;
    bool operator==(const heard_line& o) const { return channel == o.channel && line == o.line; }
};

TEST(ChannelEar, LinesPerChannelWholeOrSplitAnywhere) {
    const std::string chat = "\x1b[1;35m[chat] Sable: hi\x1b[0m\r\n\t[chat] Bob: yo\n";
    for (size_t cut = 0; cut <= chat.size(); cut++) {
        channel_ear ear;
        std::vector<heard_line> heard;
        ear.set_listener([&](const std::string& c, const std::string& l) {
            heard.push_back({c, l});
        });
        ear.text_run("chat", chat.data(), cut);
        ear.text_run("chat", chat.data() + cut, chat.size() - cut);
        ASSERT_EQ(heard, (std::vector<heard_line>{{"chat", "[chat] Sable: hi"},
                                                  {"chat", " [chat] Bob: yo"}}))
            << "cut at " << cut;
        EXPECT_EQ(ear.unread("chat"), 2u);
    }
}

TEST(ChannelEar, ChoosingNamesTheChannelAndItsUnreadLinesAndTheKeysReadThem) {
    channel_ear ear;
    std::vector<heard_line> heard;
    ear.set_listener([&](const std::string& c, const std::string& l) { heard.push_back({c, l}); });
    EXPECT_EQ(ear.choose(1), "No channels yet.");
    EXPECT_EQ(ear.recent(1), "No channels yet.");

    // Created as ooc, chat, auction: chosen in name order, round at either end.
    ear.text_run("ooc", "one\n", 4);
    ear.text_run("chat", "c1\n", 3);
    ear.text_run("chat", "c2\nc3", 5);  // "c3" is open...
    ear.text_run("auction", "a1\n", 3); // ...and over when the text goes elsewhere
    ear.text_run("ooc", "   \n", 4);    // a blank line is nothing
    ear.text_run("(all)", "x\n", 2);    // the display of every channel is no channel
    EXPECT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[3], (heard_line{"chat", "c3"}));
    EXPECT_EQ(ear.choose(1), "auction, 1 unread line");
    EXPECT_EQ(ear.choose(1), "chat, 3 unread lines");
    EXPECT_EQ(ear.choose(1), "ooc, 1 unread line");
    EXPECT_EQ(ear.choose(1), "auction, 1 unread line");
    EXPECT_EQ(ear.choose(-1), "ooc, 1 unread line");
    EXPECT_EQ(ear.choose(-1), "chat, 3 unread lines");

    // The chosen channel's newest lines, without moving the choice; once heard, they are read.
    EXPECT_EQ(ear.recent(1), "c3");
    EXPECT_EQ(ear.recent(3), "c1");
    EXPECT_EQ(ear.recent(4), "Nothing to review.");
    EXPECT_EQ(ear.chosen_name(), "chat");
    EXPECT_EQ(ear.choose(0), "chat, no unread lines");

    // Ten lines are kept; the 11th oldest is gone.
    for (int i = 1; i <= 12; i++) {
        const std::string line = "n" + std::to_string(i) + "\n";
        ear.text_run("chat", line.data(), line.size());
    }
    EXPECT_EQ(ear.recent(1), "n12");
    EXPECT_EQ(ear.recent(10), "n3");
    EXPECT_EQ(ear.recent(11), "Nothing to review.");

    // A new channel between them keeps the choice where it was; a name past 39 bytes is the
    // channel the window keeps under its first 39; Latin-1 is said in UTF-8.
    ear.text_run("b", "x\n", 2);
    EXPECT_EQ(ear.choose(-1), "b, 1 unread line");
    const std::string long_name(channel_ear::max_name_bytes, 'L');
    ear.text_run((long_name + "tail").c_str(), "caf\xE9\n", 5);
    ear.end_diversion();
    EXPECT_EQ(heard.back(), (heard_line{long_name, "caf\xC3\xA9"}));
    ear.text_run("\xC9t\xE9", "x\n", 2); // a Latin-1 name is said and told in UTF-8
    EXPECT_EQ(heard.back(), (heard_line{"\xC3\x89t\xC3\xA9", "x"}));
    channel_ear fresh;
    fresh.text_run("\xC9t\xE9", "x\n", 2);
    EXPECT_EQ(fresh.choose(1), "\xC3\x89t\xC3\xA9, 1 unread line");
    EXPECT_EQ(ear.unread(long_name), 1u);
}

TEST(ChannelEar, ChannelsPastTheCapAreToldButNotKept) {
    log_capture log(2);
    channel_ear ear;
    int told = 0;
    ear.set_listener([&](const std::string&, const std::string&) { told++; });
    for (size_t i = 0; i < channel_ear::max_channels + 10; i++) {
        const std::string name = "f" + std::to_string(1000 + i);
        ear.text_run(name.c_str(), "x\n", 2);
    }
    EXPECT_EQ(ear.channel_count(), channel_ear::max_channels);
    EXPECT_EQ(told, (int)channel_ear::max_channels + 10);
    const std::string text = log.text();
    const size_t first = text.find("the lines of more are not kept");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("the lines of more are not kept", first + 1), std::string::npos);
}

// The modes as a table of channels; anything not in it is spoken.
std::function<channel_speech_mode(const std::string&)>
modes(std::map<std::string, channel_speech_mode> table) {
    return [table](const std::string& channel) {
        auto it = table.find(channel);
        return it == table.end() ? channel_speech_mode::speak : it->second;
    };
}

std::vector<std::string> drain(speech_queue& q) {
    std::vector<std::string> out;
    std::string line;
    while (q.next(&line))
        out.push_back(line);
    return out;
}

TEST(SpeechReader, ChannelModesSilenceOrHurryAChannelsLines) {
    using m = channel_speech_mode;
    speech_reader reader;
    reader.set_active(true);
    reader.set_channel_modes(modes({{"ooc", m::silent}, {"tell", m::interrupt}}));
    auto run = [&](const std::string& text, const char* label, bool channel) {
        reader.text_run(text.data(), text.size(), label, true, channel);
    };
    run("room\n", nullptr, false);
    run("[ooc] Bob: lol\n", "ooc", true);
    run("Sable tells you: psst\n", "tell", true);
    run("[chat] hi\n", "chat", true);
    // A pop-up of the same name as a silent channel is not that channel.
    run("scores\n", "ooc", false);
    EXPECT_EQ(drain(reader.completed()),
              (std::vector<std::string>{"room", "[chat] hi", "ooc: scores"}));
    EXPECT_EQ(drain(reader.urgent()), (std::vector<std::string>{"tell: Sable tells you: psst"}));
    // The silent line is still in the main window's review lines: it is shown there.
    EXPECT_EQ(reader.recent_line(4), "[ooc] Bob: lol");
}

TEST(ScreenReaderFeed, ASilentChannelIsNeverAnnouncedAndAnInterruptingOneIsAsAnyLine) {
    using m = channel_speech_mode;
    std::vector<std::string> announced;
    screen_reader_feed feed([&](const std::string& text) { announced.push_back(text); });
    feed.set_active(true);
    feed.reader().set_channel_modes(modes({{"ooc", m::silent}, {"tell", m::interrupt}}));
    const std::string ooc = "[ooc] Bob: lol\n", tell = "Sable tells you: psst\n";
    feed.reader().text_run(ooc.data(), ooc.size(), "ooc", false, true);
    feed.reader().text_run(tell.data(), tell.size(), "tell", false, true);
    feed.tick(0);
    EXPECT_EQ(announced, std::vector<std::string>{"tell: Sable tells you: psst"});
}

class voice_fixture : public speech_host {
  public:
    bool speech_setting_on() const override { return setting; }
    void store_speech_setting(bool on) override {
        setting = on;
        control.follow_setting(on);
    }
    void show_speech_message(const std::string&) override {}
    bool tick_until(const std::function<bool()>& condition) {
        for (int i = 0; i < fake_service_wait_ms / 20; i++) {
            control.tick();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::shared_ptr<fake_service> service = std::make_shared<fake_service>();
    bool setting = false;
    speech_control control{*this, fake_backend_maker(service)};
};

TEST(SpeechControl, AnInterruptingChannelCutsTheLineBeingSpoken) {
    voice_fixture h;
    h.control.reader().set_channel_modes(modes({{"tell", channel_speech_mode::interrupt}}));
    h.control.request(true);
    ASSERT_TRUE(h.tick_until([&] { return h.service->said_so_far().size() == 1; }));
    h.service->finish_current(); // "Speech is on."
    const std::string room = "A long description of the square\nand its well\n";
    h.control.reader().text_run(room.data(), room.size(), nullptr, true);
    ASSERT_TRUE(h.tick_until([&] { return h.service->said_so_far().size() == 2; }));
    const int cancels = h.service->cancels;
    const std::string tell = "Sable tells you: psst\n";
    h.control.reader().text_run(tell.data(), tell.size(), "tell", false, true);
    // The long line is cut and the tell is said next, before the line that waited.
    ASSERT_TRUE(h.tick_until([&] { return h.service->said_so_far().size() == 3; }));
    EXPECT_GT(h.service->cancels, cancels);
    EXPECT_EQ(h.service->said_so_far()[2], "tell: Sable tells you: psst");
    h.service->finish_current();
    ASSERT_TRUE(h.tick_until([&] { return h.service->said_so_far().size() == 4; }));
    EXPECT_EQ(h.service->said_so_far()[3], "and its well");
}

class CommandStore : public ::testing::Test {
  protected:
    void SetUp() override {
        store.setup_default_config("");
        store.login("Ann");
    }
    std::string run(const char* argument) {
        std::string reply;
        EXPECT_TRUE(channel_speech_command(argument, store, &reply)) << argument;
        return reply;
    }
    DConfig store;
};

TEST_F(CommandStore, SpeechChannelWordsSetAndListTheModes) {
    std::string reply;
    EXPECT_FALSE(channel_speech_command("on", store, &reply));
    EXPECT_FALSE(channel_speech_command(nullptr, store, &reply));

    struct row {
        const char* argument;
        const char* reply;
    } rows[] = {
        {"channels", "Every channel is spoken."},
        {"channel tell interrupt", "Channel tell: interrupt."},
        {"CHANNEL ooc Silent", "Channel ooc: silent."},
        {"channel chat loud", channel_speech_usage},
        {"channel chat", channel_speech_usage},
        {"channel", channel_speech_usage},
        {"channel chat speak extra", channel_speech_usage},
        {"channels extra", channel_speech_usage},
        {"channel (all) silent", channel_speech_bad_name},
        {"channel 0123456789012345678901234567890123456789 silent", channel_speech_bad_name},
        {"channels", "Channel speech: tell interrupt, ooc silent; every other channel is spoken."},
        {"channel TELL speak", "Channel TELL: speak."},
        {"channels", "Channel speech: ooc silent; every other channel is spoken."},
    };
    for (const row& r : rows)
        EXPECT_EQ(run(r.argument), r.reply) << r.argument;
    EXPECT_EQ(store.channel_mode("OOC"), channel_speech_mode::silent);
    EXPECT_EQ(store.channel_mode("tell"), channel_speech_mode::speak);

    for (size_t i = store.current()->channel_modes.size(); i < channel_speech::max_entries; i++)
        run(("channel c" + std::to_string(i) + " silent").c_str());
    EXPECT_EQ(run("channel onemore silent"), channel_speech_full);
    EXPECT_EQ(run("channel ooc interrupt"), "Channel ooc: interrupt.");
}

} // namespace

// Speech without a display: the lines the reader takes from the server's text (whole and split at
// every offset), prompts, names of channels and pop-ups, the review lines and the caps; and the
// setting's switch over a stand-in speech service.
#include "app/screen_reader_feed.h"
#include "app/speech_control.h"
#include "app/speech_reader.h"
#include "tests/services/fake_speech_backend.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace test_support;

namespace {

std::vector<std::string> drain(speech_queue& q) {
    std::vector<std::string> out;
    std::string text;
    while (q.next(&text))
        out.push_back(text);
    return out;
}

} // namespace

TEST(SpeechReader, LinesAsThePanesShowThemWholeOrSplitAnywhere) {
    struct row {
        std::string stream;
        std::vector<std::string> expected;
    };
    const row rows[] = {
        {"You see a rat.\r\nExits: north\n", {"You see a rat.", "Exits: north"}},
        {"\x1b[1m\x1b[31mRed\x1b[0m text\n", {"Red text"}},
        {"\x1b[1;31mRed\x1b[0m and \x1b[38;5;208morange\x1b[m\n", {"Red and orange"}},
        {"a\x1b"
         "cb\n",
         {"ab"}},
        {"\n\n  \n\t\n", {}},
        {"a\tb\n", {"a b"}},
        {"caf\xE9 \xFF\n", {"caf\xC3\xA9 \xC3\xBF"}},
        {std::string("a\x07"
                     "b\0c\x7f"
                     "d\n",
                     8),
         {"abcd"}},
        // A sequence cut by a byte that cannot belong to it ends there; the byte is text.
        {"x\x1b[12\xE9y\n", {"x\xC3\xA9y"}},
        // Long plain stretches (taken eight bytes at a time) with a control byte, a DEL and a
        // sequence anywhere in them.
        {"The long road north winds\x7f past the mill\x01 and \x1b[1;32mthe old\x1b[0m "
         "bridge\tto the gate\n",
         {"The long road north winds past the mill and the old bridge to the gate"}},
    };
    for (const row& r : rows) {
        for (size_t cut = 0; cut <= r.stream.size(); cut++) {
            speech_reader reader;
            reader.set_active(true);
            reader.text_run(r.stream.data(), cut, nullptr, true);
            reader.text_run(r.stream.data() + cut, r.stream.size() - cut, nullptr, true);
            EXPECT_EQ(drain(reader.completed()), r.expected) << r.stream << " cut at " << cut;
        }
        speech_reader bytewise;
        bytewise.set_active(true);
        for (char c : r.stream)
            bytewise.text_run(&c, 1, nullptr, true);
        EXPECT_EQ(drain(bytewise.completed()), r.expected) << r.stream << " byte by byte";
    }
}

TEST(SpeechReader, PromptsWaitThreeTicksAndDivertedTextIsNamedOnce) {
    speech_reader reader;
    reader.set_active(true);
    const std::string prompt = "HP:142 MV:97> ";
    reader.text_run(prompt.data(), prompt.size(), nullptr, true);
    reader.tick();
    reader.tick();
    reader.text_run("x", 1, nullptr, true); // more text: the wait starts again
    reader.tick();
    reader.tick();
    EXPECT_TRUE(reader.completed().empty());
    reader.tick();
    EXPECT_EQ(drain(reader.completed()), std::vector<std::string>{prompt + "x"});

    // A channel's line shown in the main window too, a pop-up's that is not, and a line left
    // half-way when the text goes elsewhere.
    const std::string chat = "Bob says hello\n", who = "Aria the Bold\n", half = "You are";
    reader.text_run(chat.data(), chat.size(), "gossip", true);
    reader.text_run(who.data(), who.size(), "who", false);
    reader.text_run(half.data(), half.size(), nullptr, true);
    reader.text_run(chat.data(), chat.size(), "gossip", true);
    const std::string long_name(200, 'n');
    reader.text_run(chat.data(), chat.size(), long_name.c_str(), true);
    reader.text_run(chat.data(), chat.size(), "\xC9t\xE9", true);
    EXPECT_EQ(
        drain(reader.completed()),
        (std::vector<std::string>{
            "gossip: Bob says hello", "who: Aria the Bold", "You are", "gossip: Bob says hello",
            std::string(speech_reader::max_label_bytes, 'n') + ": Bob says hello",
            "\xC3\x89t\xC3\xA9: Bob says hello"}));
    // The pop-up's line is not among the main window's.
    EXPECT_EQ(reader.recent_line(1), "\xC3\x89t\xC3\xA9: Bob says hello");
    EXPECT_EQ(reader.recent_line(4), "You are");
    EXPECT_EQ(reader.recent_line(5), "gossip: Bob says hello");
    EXPECT_EQ(reader.recent_line(6), prompt + "x");
    EXPECT_EQ(reader.recent_line(7), "");
}

// A line of signs alone is not spoken but stays reachable by the review keys; a channel's line
// that starts with the channel's name is spoken without the name put before it again.
TEST(SpeechReader, RulesAreNotSpokenAndNamesAreNotSaidTwice) {
    struct {
        const char* label;
        const char* line;
        const char* spoken; // null: not spoken
    } cases[] = {
        {nullptr, "------------------------", nullptr},
        {nullptr, "=-=-=-= *** =-=-=-=", nullptr},
        {nullptr, "-- 3 --", "-- 3 --"},
        {nullptr, "\xE9!", "\xC3\xA9!"},
        {"ooc", "[ooc] Sable: anyone?", "[ooc] Sable: anyone?"},
        {"ooc", "OOC: Sable says hi", "OOC: Sable says hi"},
        {"ooc", "(Ooc): hi", "(Ooc): hi"},
        {"ooc", "<ooc>:", "<ooc>:"},
        {"ooc", "oocx hi", "ooc: oocx hi"},
        {"ooc", "Sable [ooc] hi", "ooc: Sable [ooc] hi"},
        {"ooc", "[oo] hi", "ooc: [oo] hi"},
        {"ooc", "-----", nullptr},
    };
    for (const auto& c : cases) {
        speech_reader reader;
        reader.set_active(true);
        const std::string line = std::string(c.line) + "\n";
        reader.text_run(line.data(), line.size(), c.label, true);
        const std::vector<std::string> expected =
            c.spoken ? std::vector<std::string>{c.spoken} : std::vector<std::string>{};
        EXPECT_EQ(drain(reader.completed()), expected) << c.line;
        EXPECT_FALSE(reader.recent_line(1).empty()) << c.line << ": the review keys reach it";
    }
}

TEST(SpeechReader, ReviewLinesCapsAndSwitchingOff) {
    speech_reader reader;
    // Off, nothing is kept.
    reader.text_run("lost\n", 5, nullptr, true);
    reader.set_active(true);
    EXPECT_TRUE(reader.completed().empty());
    EXPECT_EQ(reader.recent_line(1), "");

    for (int i = 1; i <= 12; i++) {
        const std::string line = "line " + std::to_string(i) + "\n";
        reader.text_run(line.data(), line.size(), nullptr, true);
    }
    EXPECT_EQ(reader.recent_line(1), "line 12");
    EXPECT_EQ(reader.recent_line(10), "line 3");
    EXPECT_EQ(reader.recent_line(11), "");
    EXPECT_EQ(reader.recent_line(0), "");
    EXPECT_EQ(reader.recent_line(-2147483647 - 1), "");

    // A line a server never ends keeps its first max_line_bytes bytes; the waiting lines keep
    // their cap.
    const std::string endless(1 << 20, 'z');
    reader.text_run(endless.data(), endless.size(), nullptr, true);
    reader.text_run("\n", 1, nullptr, true);
    EXPECT_EQ(reader.recent_line(1), std::string(speech_queue::max_line_bytes, 'z'));
    EXPECT_LE(reader.completed().waiting(), speech_queue::max_waiting_lines);

    // Switching off and on forgets everything.
    reader.set_active(false);
    reader.set_active(true);
    EXPECT_TRUE(reader.completed().empty());
    EXPECT_EQ(reader.recent_line(1), "");
}

// The screen reader hears each tick's lines in one announcement, in order, channel lines named;
// the next waits until the last has had time to be said (or a key stopped the screen reader),
// and a flood meanwhile becomes a notice and the newest lines.
TEST(ScreenReaderFeed, OneAnnouncementATickPacedByWhatAVoiceCanSay) {
    std::vector<std::string> announced;
    screen_reader_feed feed([&](const std::string& text) { announced.push_back(text); });
    const std::string look = "The Square\nA moss-covered well.\n";
    feed.reader().text_run(look.data(), look.size(), nullptr, true);
    feed.tick(0);
    EXPECT_TRUE(announced.empty()) << "off, nothing is kept or said";

    feed.set_active(true);
    feed.reader().text_run(look.data(), look.size(), nullptr, true);
    const std::string chat = "Bob says hi\n";
    feed.reader().text_run(chat.data(), chat.size(), "chat", false);
    feed.tick(1000);
    ASSERT_EQ(announced,
              std::vector<std::string>{"The Square\nA moss-covered well.\nchat: Bob says hi"});
    const int64_t spoken_ms =
        (int64_t)announced[0].size() * 1000 / screen_reader_feed::chars_per_second;

    const std::string next = "Sable arrives.\n";
    feed.reader().text_run(next.data(), next.size(), nullptr, true);
    feed.tick(1000 + spoken_ms - 1);
    EXPECT_EQ(announced.size(), 1u) << "the last announcement is still being said";
    feed.tick(1000 + spoken_ms);
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[1], "Sable arrives.");

    // A flood while the voice is busy: the notice, then the newest lines; a key lets it out.
    for (int i = 0; i < 100; i++) {
        const std::string line = "line " + std::to_string(i) + "\n";
        feed.reader().text_run(line.data(), line.size(), nullptr, true);
    }
    feed.tick(1000 + spoken_ms + 1);
    EXPECT_EQ(announced.size(), 2u);
    feed.key_pressed();
    feed.tick(1000 + spoken_ms + 2);
    ASSERT_EQ(announced.size(), 3u);
    EXPECT_EQ(announced[2].rfind("81 lines skipped.\nline 81\n", 0), 0u) << announced[2];
    EXPECT_NE(announced[2].find("line 99"), std::string::npos);

    // The client's own line about the connection goes with them.
    EXPECT_TRUE(feed.client_line("The server answers again."));
    feed.key_pressed();
    feed.tick(1000 + spoken_ms + 3);
    ASSERT_EQ(announced.size(), 4u);
    EXPECT_EQ(announced[3], "The server answers again.");

    // Off again, nothing more.
    feed.set_active(false);
    EXPECT_FALSE(feed.client_line("Connected to server."));
    feed.reader().text_run(next.data(), next.size(), nullptr, true);
    feed.tick(10000000);
    EXPECT_EQ(announced.size(), 4u);
}

namespace {

// The setting as the configuration store keeps it: storing calls the switch's follow_setting, as
// the setter does.
class host_fixture : public speech_host {
  public:
    bool speech_setting_on() const override { return setting; }
    void store_speech_setting(bool on) override {
        setting = on;
        stores++;
        control.follow_setting(on);
    }
    void show_speech_message(const std::string& line) override { messages.push_back(line); }

    // Ticks (as the main window does, every 20 ms) until condition holds; false on time-out.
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
    int stores = 0;
    std::vector<std::string> messages;
    speech_control control{*this, fake_backend_maker(service)};
};

} // namespace

TEST(SpeechControl, SwitchingOnWaitsForTheServiceThenSpeaksTheGameInOrder) {
    host_fixture h;
    h.service->hold_open = true;
    h.control.request(true);
    ASSERT_TRUE(h.service->wait([&] { return h.service->in_open; }));
    h.control.tick();
    EXPECT_FALSE(h.setting); // not before the service answers
    EXPECT_TRUE(h.control.starting());
    h.control.command(nullptr);
    EXPECT_EQ(h.messages, std::vector<std::string>{"Speech is starting."});
    {
        std::lock_guard<std::mutex> lock(h.service->mutex);
        h.service->hold_open = false;
    }
    h.service->changed.notify_all();
    ASSERT_TRUE(h.tick_until([&] { return h.setting; }));
    EXPECT_EQ(h.stores, 1);
    EXPECT_EQ(h.messages.back(), "Speech is on.");
    ASSERT_TRUE(h.service->wait([&] { return h.service->said.size() == 1; }));
    EXPECT_EQ(h.service->said_so_far(), std::vector<std::string>{"Speech is on."});

    const std::string look = "Village Square\nA well stands here.\nExits: north south\n";
    h.control.reader().text_run(look.data(), look.size(), nullptr, true);
    for (int i = 0; i < 3; i++) {
        h.service->finish_current();
        ASSERT_TRUE(h.tick_until([&] { return h.service->said_so_far().size() == (size_t)i + 2; }));
    }
    EXPECT_EQ(h.service->said_so_far(),
              (std::vector<std::string>{"Speech is on.", "Village Square", "A well stands here.",
                                        "Exits: north south"}));

    // Review speaks the line again at once; Ctrl stops it.
    ASSERT_TRUE(h.control.review(2));
    ASSERT_TRUE(h.service->wait([&] { return h.service->said.size() == 5; }));
    EXPECT_EQ(h.service->said_so_far().back(), "A well stands here.");
    ASSERT_TRUE(h.control.review(10));
    ASSERT_TRUE(h.service->wait([&] { return h.service->said.size() == 6; }));
    EXPECT_EQ(h.service->said_so_far().back(), "Nothing to review.");
    const int cancels = h.service->cancels;
    h.control.silence();
    ASSERT_TRUE(h.service->wait([&] { return h.service->cancels == cancels + 1; }));

    // Off: the setting, the reader and the keys.
    h.control.command("off");
    EXPECT_FALSE(h.setting);
    EXPECT_EQ(h.messages.back(), "Speech is off.");
    EXPECT_FALSE(h.control.review(1));
    EXPECT_FALSE(h.control.say_now("Health 1 of 2"));
    h.control.reader().text_run(look.data(), look.size(), nullptr, true);
    EXPECT_TRUE(h.control.reader().completed().empty());
}

TEST(SpeechControl, WithoutAServiceTheSettingStaysOffAndOneLineSaysWhy) {
    host_fixture h;
    h.service->open_ok = false;
    h.control.command("on");
    ASSERT_TRUE(h.tick_until([&] { return !h.messages.empty(); }));
    EXPECT_EQ(h.messages,
              std::vector<std::string>{"Speech is not available: no service here: try later"});
    EXPECT_FALSE(h.setting);
    EXPECT_EQ(h.stores, 0);
    EXPECT_FALSE(h.control.starting());
    // Nothing more is said on later ticks.
    for (int i = 0; i < 5; i++)
        h.control.tick();
    EXPECT_EQ(h.messages.size(), 1u);
}

TEST(SpeechControl, ASettingALoginBringsGoesOffWhenNoServiceAnswers) {
    host_fixture h;
    h.service->open_ok = false;
    h.setting = true;
    h.control.follow_setting(true);
    ASSERT_TRUE(h.tick_until([&] { return !h.setting; }));
    EXPECT_EQ(h.messages,
              std::vector<std::string>{"Speech is not available: no service here: try later"});
}

TEST(SpeechControl, CommandWords) {
    struct row {
        const char* argument;
        const char* expected;
    };
    const row rows[] = {
        {nullptr, "Speech is off."},
        {"", "Speech is off."},
        {"off", "Speech is off."},
        {"OFF", "Speech is off."},
        {"loud", speech_control::usage_text},
        {"on please", speech_control::usage_text},
    };
    for (const row& r : rows) {
        host_fixture h;
        h.control.command(r.argument);
        EXPECT_EQ(h.messages, std::vector<std::string>{r.expected})
            << (r.argument ? r.argument : "(none)");
        EXPECT_FALSE(h.setting);
    }
}

// Speech on the real program: a private speech-dispatcher whose only voice writes each message
// down and then takes a while over it (a message that is stopped is killed in that while), the
// simulator, and the keyboard. The game's lines are spoken in order and the echo is not; Ctrl
// stops the voice and everything waiting; Alt+1 and Ctrl-Alt-H speak on demand; a flood of
// 10000 lines becomes a notice and the newest lines; the setting reaches the character's file; a
// search of the scrollback speaks the line it finds. Without a speech service the switch says why
// in one line and stays off.
#include "tests/e2e/play_support.h"
#include "tests/support/speech_daemon.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

using namespace test_support;

namespace {

constexpr int window_timeout_ms = 20000;
constexpr int line_timeout_ms = 5000;
// Each message takes this long in the private voice once written down.
constexpr double seconds_per_message = 1.0;
// Waits for speech are bounded by this; a look is five messages.
constexpr int speech_timeout_ms = 20000;
// Long enough for two messages to have started had the voice not been stopped.
constexpr int quiet_check_ms = 2500;
constexpr int flood_lines = 10000;
constexpr size_t queue_cap = 24; // speech_queue::max_waiting_lines

constexpr const char* character = "Tester";
const char* const prompt = "<142hp 88m 97mv> ";

std::vector<std::string> since(const std::vector<std::string>& all, size_t from) {
    return std::vector<std::string>(all.begin() + (long)std::min(from, all.size()), all.end());
}

class Speech : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        record = dir.path() + "/received.txt";
    }

    // The simulator's autologin and the program with HOME in the test's directory and the
    // speech service at address; a service that is not there can never be started.
    void start(const std::string& address) {
        sim = std::make_unique<simulator>(
            record, std::vector<std::string>{"--scenario", "autologin", "--name", character,
                                             "--minute", "720"});
        ASSERT_TRUE(sim->ready) << "the simulator did not start";
        k = std::make_unique<kestrel_run>(
            x, std::vector<std::string>{},
            std::vector<std::string>{"HOME=" + home.path(), "SPEECHD_ADDRESS=" + address,
                                     "SPEECHD_CMD=" + home.path() + "/no-speech-service"});
        const window_info w =
            k->wait_for_window(std::string("Mire Vale - Player ") + character, window_timeout_ms);
        ASSERT_TRUE(w.found) << "the game did not start";
        window = w.id;
        keys = std::make_unique<x_keyboard>(x, window);
        // Warnings into the debug log: the speech queue's figure is among them.
        ASSERT_TRUE(keys->send_line("//debuglevel 2"));
    }

    // Types a line and waits until the server has it.
    void play(const std::string& line) {
        const size_t before = typed_lines(record).size();
        ASSERT_TRUE(keys->send_line(line));
        ASSERT_TRUE(
            wait_until([&] { return typed_lines(record).size() > before; }, line_timeout_ms))
            << line << " never reached the server";
    }

    std::string saved_character() {
        return read_file(home.path() + "/.MireVale/char_configs/" + character + ".cfg");
    }

    xvfb_server x;
    temp_dir dir, home;
    std::string record;
    std::string window;
    std::unique_ptr<simulator> sim;
    std::unique_ptr<kestrel_run> k;
    std::unique_ptr<x_keyboard> keys;
};

} // namespace

TEST_F(Speech, SpeaksTheGameStopsOnCtrlReviewsAndOutlastsAFlood) {
    speech_daemon voice(seconds_per_message);
    ASSERT_TRUE(voice.ok()) << "speech-dispatcher did not start";
    ASSERT_NO_FATAL_FAILURE(start(voice.address()));

    // Preferences, Speak Game Text: on once the service answered, and it says so.
    ASSERT_TRUE(keys->choose_by_mnemonics("p", "g"));
    ASSERT_TRUE(voice.wait_for_said(
        [](const auto& s) { return !s.empty() && s.back() == "Speech is on."; }, speech_timeout_ms))
        << voice.log() << k->log_since_start();

    // A look: the room's lines in order, then the prompt once it has waited; not the echo.
    size_t mark = voice.said().size();
    ASSERT_NO_FATAL_FAILURE(play("look"));
    const std::vector<std::string> look = {
        "The Village Square",
        "Worn cobbles ring a moss-covered well in the heart of Mossbridge. A notice",
        "board leans against the well's stone lip, its papers fluttering in the breeze.",
        "Lanes lead off in every direction."};
    ASSERT_TRUE(voice.wait_for_said(
        [&](const auto& s) { return since(s, mark).size() >= look.size() + 2; }, speech_timeout_ms))
        << joined(voice.said());
    std::vector<std::string> heard = since(voice.said(), mark);
    EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + 4), look);
    EXPECT_EQ(heard[4].rfind("[Exits: ", 0), 0u) << heard[4];
    EXPECT_EQ(heard[5], prompt);
    for (const std::string& line : heard)
        EXPECT_EQ(line.find("look"), std::string::npos) << "the echo was spoken: " << line;

    // Alt+1 says the last line again; Ctrl-Alt-H the status display.
    mark = voice.said().size();
    ASSERT_TRUE(keys->key("alt+1"));
    ASSERT_TRUE(
        voice.wait_for_said([&](const auto& s) { return s.size() > mark; }, speech_timeout_ms));
    EXPECT_EQ(voice.said()[mark], prompt);
    mark = voice.said().size();
    ASSERT_TRUE(keys->key("ctrl+alt+h"));
    ASSERT_TRUE(
        voice.wait_for_said([&](const auto& s) { return s.size() > mark; }, speech_timeout_ms));
    EXPECT_EQ(voice.said()[mark], "Health 142 of 150, mana 88 of 120, movement 97 of 110, no "
                                  "enemy, experience 64 percent");

    // Ctrl while the room's first line is spoken: nothing after it is ever spoken.
    std::this_thread::sleep_for(std::chrono::milliseconds(quiet_check_ms));
    mark = voice.said().size();
    ASSERT_NO_FATAL_FAILURE(play("look"));
    ASSERT_TRUE(
        voice.wait_for_said([&](const auto& s) { return s.size() > mark; }, speech_timeout_ms));
    ASSERT_TRUE(keys->key("ctrl"));
    std::this_thread::sleep_for(std::chrono::milliseconds(quiet_check_ms));
    const size_t after_ctrl = voice.said().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(quiet_check_ms));
    EXPECT_EQ(voice.said().size(), after_ctrl) << joined(voice.said());
    EXPECT_LT(after_ctrl - mark, look.size() + 2) << joined(since(voice.said(), mark));

    // The flood: what was dropped is counted in notices, the newest lines are spoken, and every
    // line of it is either spoken or counted.
    mark = voice.said().size();
    play("floodlines " + std::to_string(flood_lines));
    const std::string last =
        "Flood line " + std::to_string(flood_lines) + " of " + std::to_string(flood_lines);
    ASSERT_TRUE(voice.wait_for_said(
        [&](const auto& s) { return !s.empty() && s.back() == prompt && s.size() > mark + 2; },
        speech_timeout_ms * 3))
        << joined(since(voice.said(), mark));
    heard = since(voice.said(), mark);
    const std::regex notice("([0-9]+) lines? skipped\\.");
    const std::regex flood_line("Flood line ([0-9]+) of 10000");
    long counted = 0, spoken = 0, last_number = 0;
    int notices = 0;
    size_t after_last_notice = 0;
    for (const std::string& line : heard) {
        std::smatch m;
        if (std::regex_match(line, m, notice)) {
            counted += std::stol(m[1]);
            notices++;
            after_last_notice = 0;
            continue;
        }
        after_last_notice++;
        spoken++;
        if (std::regex_match(line, m, flood_line)) {
            EXPECT_GT(std::stol(m[1]), last_number) << "out of order: " << line;
            last_number = std::stol(m[1]);
        }
    }
    EXPECT_GE(notices, 1) << joined(heard);
    EXPECT_NE(std::find(heard.begin(), heard.end(), last), heard.end()) << joined(heard);
    // The flood's lines and the prompt after them.
    EXPECT_EQ(counted + spoken, flood_lines + 1) << joined(heard);
    EXPECT_LE(after_last_notice, queue_cap + 1) << joined(heard);
    EXPECT_LT(heard.size(), (size_t)200) << "the flood was not cut short";

    // The program stays playable, and the setting is saved as the element after the color
    // flashes'.
    ASSERT_NO_FATAL_FAILURE(play("look"));
    ASSERT_TRUE(close_and_exit_program(x, *k, window));
    EXPECT_EQ(k->wait_exit_code(window_timeout_ms), 0);
    EXPECT_NE(saved_character().find("<colorflash_enable>1</colorflash_enable>\n"
                                     "  <speak_game_text>1</speak_game_text>\n"),
              std::string::npos)
        << saved_character();
    std::smatch m;
    const std::string log = k->log_since_start();
    ASSERT_TRUE(std::regex_search(log, m, std::regex("at most ([0-9]+) lines waited"))) << log;
    EXPECT_LE(std::stoul(m[1]), queue_cap);
}

// A search of the scrollback speaks the line it finds once the query stands, and "No match"
// for a query found nowhere; Escape gives the keyboard back to the command line.
TEST_F(Speech, SpeaksTheLineASearchFinds) {
    speech_daemon voice(0.1);
    ASSERT_TRUE(voice.ok()) << "speech-dispatcher did not start";
    ASSERT_NO_FATAL_FAILURE(start(voice.address()));
    ASSERT_TRUE(keys->send_line("//speech on"));
    ASSERT_TRUE(voice.wait_for_said(
        [](const auto& s) { return !s.empty() && s.back() == "Speech is on."; }, speech_timeout_ms))
        << voice.log() << k->log_since_start();
    ASSERT_NO_FATAL_FAILURE(play("look"));
    const std::string found =
        "Worn cobbles ring a moss-covered well in the heart of Mossbridge. A notice";
    ASSERT_TRUE(voice.wait_for_said(
        [&](const auto& s) { return std::count(s.begin(), s.end(), found) == 1; },
        speech_timeout_ms))
        << joined(voice.said());

    size_t mark = voice.said().size();
    ASSERT_TRUE(keys->key("ctrl+f") && keys->type("MOSS-covered"));
    EXPECT_TRUE(voice.wait_for_said(
        [&](const auto& s) {
            const std::vector<std::string> heard = since(s, mark);
            return std::count(heard.begin(), heard.end(), found) == 1;
        },
        speech_timeout_ms))
        << joined(since(voice.said(), mark));
    mark = voice.said().size();
    ASSERT_TRUE(keys->type(" stones"));
    EXPECT_TRUE(voice.wait_for_said(
        [&](const auto& s) {
            const std::vector<std::string> heard = since(s, mark);
            return std::count(heard.begin(), heard.end(), "No match") == 1;
        },
        speech_timeout_ms))
        << joined(since(voice.said(), mark));
    ASSERT_TRUE(keys->key("Escape"));
    ASSERT_NO_FATAL_FAILURE(play("score"));
}

TEST_F(Speech, WithoutAServiceTheSwitchSaysWhyAndStaysOff) {
    ASSERT_NO_FATAL_FAILURE(start("unix_socket:" + dir.path() + "/nobody-listens.sock"));
    ASSERT_TRUE(keys->send_line("//speech on"));
    ASSERT_TRUE(wait_until(
        [&] { return k->log_since_start().find("Speech is not available: ") != std::string::npos; },
        line_timeout_ms))
        << k->log_since_start();
    // Nothing waits on the missing service: the next command goes out as usual.
    ASSERT_NO_FATAL_FAILURE(play("look"));
    const std::string log = k->log_since_start();
    const size_t at = log.find("Speech is not available: ");
    const std::string message = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(message.find("nobody-listens.sock"), std::string::npos) << message;
    EXPECT_EQ(log.find("Speech is not available: ", at + 1), std::string::npos) << "said twice";

    ASSERT_TRUE(close_and_exit_program(x, *k, window));
    EXPECT_EQ(k->wait_exit_code(window_timeout_ms), 0);
    EXPECT_NE(saved_character().find("<speak_game_text>0</speak_game_text>"), std::string::npos)
        << saved_character();
}

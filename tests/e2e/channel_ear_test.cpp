// Channels by ear and on the desktop, on the real program against the simulator.
// With a private speech-dispatcher (its voice writes each message down, then takes a second over
// it): a silent channel's line is not spoken, an interrupting channel's line cuts into a room
// being read, Alt+period and Alt+comma name the channels with their unread lines, Alt+Shift+1
// and 2 read the chosen channel's newest lines, and the modes are in the character's file and
// hold after a restart.
// With a notification daemon (dunst) on a private session bus under openbox, dbus-monitor
// writing down its Notify calls, and a second window made active with xdotool: a channel's two
// lines while the window is away give one notification at once and the count when its ten
// seconds are up, with the window asking for attention; nothing while the window is active;
// nothing with "Notify When Away" off; and without a daemon the program goes on.
#include "tests/e2e/play_support.h"
#include "tests/e2e/window_manager.h"
#include "tests/support/notification_bus.h"
#include "tests/support/speech_daemon.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace test_support;

namespace {

constexpr int window_timeout_ms = 20000;
constexpr int line_timeout_ms = 5000;
constexpr double seconds_per_message = 1.0;
constexpr int speech_timeout_ms = 20000;
constexpr const char* character = "Tester";
const char* const prompt = "<142hp 88m 97mv> ";
const char* const title = "Mire Vale - Player Tester";

std::vector<std::string> since(const std::vector<std::string>& all, size_t from) {
    return std::vector<std::string>(all.begin() + (long)std::min(from, all.size()), all.end());
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

long index_of(const std::vector<std::string>& lines, const std::string& line) {
    auto at = std::find(lines.begin(), lines.end(), line);
    return at == lines.end() ? -1 : (long)(at - lines.begin());
}

// The program logged in as Tester against the simulator, with extra environment.
class game_run {
  public:
    game_run(const xvfb_server& x, const std::string& home, const std::string& record,
             const std::vector<std::string>& env)
        : sim(record, {"--scenario", "autologin", "--name", character, "--minute", "720"}),
          record(record) {
        if (!sim.ready)
            return;
        std::vector<std::string> all = {"HOME=" + home};
        all.insert(all.end(), env.begin(), env.end());
        k = std::make_unique<kestrel_run>(x, std::vector<std::string>{}, all);
        const window_info w = k->wait_for_window(title, window_timeout_ms);
        if (!w.found)
            return;
        window = w.id;
        keys = std::make_unique<x_keyboard>(x, window);
    }
    bool ok() const { return keys != nullptr; }

    // Types a line and waits until the server has it.
    bool play(const std::string& line) {
        const size_t before = typed_lines(record).size();
        return keys->send_line(line) &&
               wait_until([&] { return typed_lines(record).size() > before; }, line_timeout_ms);
    }

    simulator sim;
    std::string record;
    std::unique_ptr<kestrel_run> k;
    std::unique_ptr<x_keyboard> keys;
    std::string window;
};

TEST(ChannelsByEar, ModesKeysAndARestart) {
    xvfb_server x;
    ASSERT_TRUE(x.ok());
    speech_daemon voice(seconds_per_message);
    ASSERT_TRUE(voice.ok()) << "speech-dispatcher did not start";
    temp_dir dir, home;
    const std::vector<std::string> env = {"SPEECHD_ADDRESS=" + voice.address(),
                                          "SPEECHD_CMD=" + home.path() + "/no-speech-service"};
    auto said_since = [&](size_t mark) { return since(voice.said(), mark); };
    auto wait_said = [&](size_t mark, const std::string& line) {
        return voice.wait_for_said([&](const auto& s) { return has(since(s, mark), line); },
                                   speech_timeout_ms);
    };
    {
        game_run g(x, home.path(), dir.path() + "/first.txt", env);
        ASSERT_TRUE(g.ok()) << "the game did not start: " << (g.k ? g.k->log_since_start() : "")
                            << g.sim.events();
        ASSERT_TRUE(g.keys->choose_by_mnemonics("p", "g"));
        ASSERT_TRUE(wait_said(0, "Speech is on.")) << voice.log() << g.k->log_since_start();
        ASSERT_TRUE(g.keys->send_line("//speech channel ooc silent"));
        ASSERT_TRUE(g.keys->send_line("//speech channel chat interrupt"));

        // Silent: shown, never spoken; the channel beside it is (as before: this row guards it).
        size_t mark = voice.said().size();
        ASSERT_TRUE(g.play("channels ooc:34 auction:31"));
        ASSERT_TRUE(wait_said(mark, "[auction] test line")) << joined(voice.said());
        ASSERT_TRUE(wait_said(mark, prompt));
        EXPECT_FALSE(has(said_since(mark), "[ooc] test line")) << joined(said_since(mark));

        // Interrupt: a chat line while the room is read cuts in before the room's other lines.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        mark = voice.said().size();
        ASSERT_TRUE(g.play("look"));
        ASSERT_TRUE(wait_said(mark, "The Village Square"));
        ASSERT_TRUE(g.play("chat psst"));
        const std::string psst = "[chat] Tester: psst";
        const std::string last_room_line = "Lanes lead off in every direction.";
        ASSERT_TRUE(wait_said(mark, psst)) << joined(said_since(mark));
        ASSERT_TRUE(wait_said(mark, last_room_line)) << joined(said_since(mark));
        const std::vector<std::string> heard = said_since(mark);
        EXPECT_LT(index_of(heard, psst), index_of(heard, last_room_line)) << joined(heard);

        // The keys: the channels in name order with their unread lines, and the chosen one's
        // newest lines; they type nothing into the command line.
        ASSERT_TRUE(g.play("chat one"));
        ASSERT_TRUE(g.play("chat two"));
        ASSERT_TRUE(wait_said(mark, "[chat] Tester: two"));
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        struct key_row {
            const char* key;
            const char* said;
        } rows[] = {
            {"alt+period", "auction, 1 unread line"}, {"alt+period", "chat, 3 unread lines"},
            {"alt+shift+1", "[chat] Tester: two"},    {"alt+shift+2", "[chat] Tester: one"},
            {"alt+comma", "auction, 1 unread line"},  {"alt+comma", "ooc, 1 unread line"},
        };
        for (const key_row& r : rows) {
            mark = voice.said().size();
            ASSERT_TRUE(g.keys->key(r.key));
            EXPECT_TRUE(wait_said(mark, r.said)) << r.key << ": " << joined(said_since(mark));
        }
        ASSERT_TRUE(g.play("look"));
        EXPECT_EQ(typed_lines(g.record).back(), "look") << "a key typed into the command line";

        ASSERT_TRUE(close_and_exit_program(x, *g.k, g.window));
        EXPECT_EQ(g.k->wait_exit_code(window_timeout_ms), 0);
    }
    const std::string saved =
        read_file(home.path() + "/.MireVale/char_configs/" + character + ".cfg");
    EXPECT_NE(saved.find("  <channel_speech_list>\n"
                         "    <single_channel_speech>\n"
                         "      <name>ooc</name>\n"
                         "      <mode>silent</mode>\n"
                         "    </single_channel_speech>\n"
                         "    <single_channel_speech>\n"
                         "      <name>chat</name>\n"
                         "      <mode>interrupt</mode>\n"
                         "    </single_channel_speech>\n"
                         "  </channel_speech_list>\n"
                         "  <popup_window_list>\n"),
              std::string::npos)
        << saved;

    // After a restart the silent channel is still silent.
    game_run g(x, home.path(), dir.path() + "/second.txt", env);
    ASSERT_TRUE(g.ok()) << "the game did not start again";
    ASSERT_TRUE(voice.wait_for_said([](const auto& s) { return !s.empty(); }, speech_timeout_ms));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const size_t mark = voice.said().size();
    ASSERT_TRUE(g.play("channels ooc:34 auction:31"));
    ASSERT_TRUE(wait_said(mark, "[auction] test line")) << joined(said_since(mark));
    ASSERT_TRUE(wait_said(mark, prompt));
    EXPECT_FALSE(has(said_since(mark), "[ooc] test line")) << joined(said_since(mark));
    ASSERT_TRUE(close_and_exit_program(x, *g.k, g.window));
    EXPECT_EQ(g.k->wait_exit_code(window_timeout_ms), 0);
}

// Counts dbus-monitor's record of Notify calls.
int notify_calls(const private_bus& bus) {
    const std::string text = bus.recorded();
    int n = 0;
    for (size_t at = text.find("member=Notify"); at != std::string::npos;
         at = text.find("member=Notify", at + 1))
        n++;
    return n;
}

std::string window_of(const xvfb_server& x, const std::string& name) {
    int code = -1;
    const std::string out =
        run_capture({"xdotool", "search", "--sync", "--name", name},
                    environment_with({"DISPLAY=" + x.display_name()}), 10000, &code);
    return out.substr(0, out.find('\n'));
}

bool activate(const xvfb_server& x, const std::string& window) {
    int code = -1;
    run_capture({"xdotool", "windowactivate", "--sync", window},
                environment_with({"DISPLAY=" + x.display_name()}), 10000, &code);
    return code == 0;
}

// Whether the window asks for the player's attention: the urgency hint, or the window manager's
// state for it.
bool wants_attention(const xvfb_server& x, const std::string& window) {
    int code = -1;
    const std::string out =
        run_capture({"xprop", "-id", window, "WM_HINTS", "_NET_WM_STATE"},
                    environment_with({"DISPLAY=" + x.display_name()}), 10000, &code);
    return out.find("urgency") != std::string::npos ||
           out.find("_NET_WM_STATE_DEMANDS_ATTENTION") != std::string::npos;
}

TEST(AwayNotices, OneNotificationAChannelWhileAwayAndNoneOtherwise) {
    private_bus bus;
    ASSERT_TRUE(bus.ok()) << "no private bus";
    xvfb_server x;
    ASSERT_TRUE(x.ok());
    window_manager wm(x.display_name());
    ASSERT_TRUE(wm.ok()) << wm.log();
    ASSERT_TRUE(bus.start_service(x.display_name())) << "the notification daemon did not start";
    const pid_t other = spawn({"xmessage", "-name", "elsewhere", "-title", "elsewhere", "away"},
                              environment_with({"DISPLAY=" + x.display_name()}));
    ASSERT_GT(other, 0);
    const std::string elsewhere = window_of(x, "elsewhere");
    ASSERT_FALSE(elsewhere.empty());
    temp_dir dir, home;
    const std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=" + bus.address};

    {
        game_run g(x, home.path(), dir.path() + "/first.txt", env);
        ASSERT_TRUE(g.ok()) << "the game did not start";
        ASSERT_TRUE(activate(x, g.window));
        // Warnings into the debug log: a desktop without notifications is one.
        ASSERT_TRUE(g.keys->send_line("//debuglevel 2"));

        // Away: two lines of chat give one notification at once, and the count when the
        // channel's ten seconds are up; the window asks for attention.
        ASSERT_TRUE(g.play("later 1500 channels chat:35 chat:35"));
        ASSERT_TRUE(activate(x, elsewhere));
        ASSERT_TRUE(wait_until([&] { return notify_calls(bus) >= 1; }, 10000)) << bus.recorded();
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        EXPECT_EQ(notify_calls(bus), 1) << bus.recorded();
        std::string calls = bus.recorded();
        EXPECT_NE(calls.find("string \"chat\""), std::string::npos) << calls;
        EXPECT_NE(calls.find("string \"[chat] test line\""), std::string::npos) << calls;
        EXPECT_TRUE(wants_attention(x, g.window));
        ASSERT_TRUE(wait_until([&] { return notify_calls(bus) >= 2; }, 15000)) << bus.recorded();
        EXPECT_NE(bus.recorded().find("string \"1 new line in chat\""), std::string::npos)
            << bus.recorded();

        // Active: nothing. Away: the main text's lines never, and a silent channel's neither.
        ASSERT_TRUE(activate(x, g.window));
        ASSERT_TRUE(g.play("channels ooc:34 main:33"));
        ASSERT_TRUE(g.keys->send_line("//speech channel auction silent"));
        ASSERT_TRUE(g.play("later 1500 channels main:33 auction:31"));
        ASSERT_TRUE(activate(x, elsewhere));
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        EXPECT_EQ(notify_calls(bus), 2) << bus.recorded();

        // Without a daemon: nothing blocks, the program goes on, and the log says so once.
        bus.stop_service();
        ASSERT_TRUE(activate(x, g.window));
        ASSERT_TRUE(g.play("later 1000 channels gossip:32 auction:31"));
        ASSERT_TRUE(activate(x, elsewhere));
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        ASSERT_TRUE(activate(x, g.window));
        ASSERT_TRUE(g.play("look"));
        const std::string log = g.k->log_since_start();
        const size_t said = log.find("no notifications on this desktop");
        EXPECT_NE(said, std::string::npos) << log;
        EXPECT_EQ(log.find("no notifications on this desktop", said + 1), std::string::npos);
        ASSERT_TRUE(close_and_exit_program(x, *g.k, g.window));
        EXPECT_EQ(g.k->wait_exit_code(window_timeout_ms), 0);
    }
    const std::string saved =
        read_file(home.path() + "/.MireVale/char_configs/" + character + ".cfg");
    EXPECT_NE(saved.find("<split_view_while_held>1</split_view_while_held>\n"
                         "  <notify_when_away>1</notify_when_away>\n"),
              std::string::npos)
        << saved;

    // "Notify When Away" off: nothing while away.
    ASSERT_TRUE(bus.start_service(x.display_name()));
    temp_dir home_off;
    write_character(home_off.path(), "<notify_when_away>0</notify_when_away>");
    const int before = notify_calls(bus);
    game_run g(x, home_off.path(), dir.path() + "/second.txt", env);
    ASSERT_TRUE(g.ok()) << "the game did not start again";
    ASSERT_TRUE(activate(x, g.window));
    ASSERT_TRUE(g.play("later 1500 channels chat:35"));
    ASSERT_TRUE(activate(x, elsewhere));
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    EXPECT_EQ(notify_calls(bus), before) << bus.recorded();
    ASSERT_TRUE(activate(x, g.window));
    ASSERT_TRUE(close_and_exit_program(x, *g.k, g.window));
    EXPECT_EQ(g.k->wait_exit_code(window_timeout_ms), 0);
    stop_process(other);
}

} // namespace

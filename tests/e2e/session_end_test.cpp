// The end of a desktop session: a session manager ends programs with SIGTERM (or SIGHUP) at
// logout, and the program then does what "//quit" does: an open dialog is answered Cancel, the
// settings are saved, the connection closed, and the exit status is 0. Under X while playing from
// the keyboard, and as a Wayland client of a headless compositor, where it also plays and prints
// no toolkit complaint that the toolkit does not print on its own there.
#include "tests/e2e/play_support.h"
#include "tests/e2e/toolkit_criticals.h"
#include "tests/support/weston.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <unistd.h>

using namespace test_support;

namespace {

constexpr int window_timeout_ms = 20000;
constexpr int line_timeout_ms = 10000;
// The exit countdown takes ten ticks of 20 ms; the rest is slack for a loaded machine.
constexpr int exit_timeout_ms = 5000;
// What the server sends with the login (the pop-up definitions among it) reaches the client in
// the same burst as the login; this is ample for the ticks that take it in.
constexpr int settle_ms = 1000;
// The toolkit's baseline program shows itself for 1.5 s.
constexpr int baseline_timeout_ms = 20000;

constexpr const char* character = "Tester";
const std::string playing_title = std::string("Mire Vale - Player ") + character;

#ifndef KESTREL_TOOLKIT_BASELINE
#define KESTREL_TOOLKIT_BASELINE "toolkit_baseline"
#endif

struct popup_record {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
};

// The pop-up records of a saved character configuration.
std::vector<popup_record> popup_records(const std::string& config) {
    const auto field = [](const std::string& block, const std::string& tag) {
        const size_t open = block.find("<" + tag + ">");
        if (open == std::string::npos)
            return std::string();
        const size_t start = open + tag.size() + 2;
        return block.substr(start, block.find("</" + tag + ">", start) - start);
    };
    std::vector<popup_record> records;
    const std::string open = "<single_popup_window>", close = "</single_popup_window>";
    for (size_t at = config.find(open); at != std::string::npos; at = config.find(open, at + 1)) {
        const std::string block = config.substr(at, config.find(close, at) - at);
        popup_record r;
        r.name = field(block, "name");
        r.x = atoi(field(block, "x").c_str());
        r.y = atoi(field(block, "y").c_str());
        r.width = atoi(field(block, "width").c_str());
        r.height = atoi(field(block, "height").c_str());
        records.push_back(r);
    }
    return records;
}

const popup_record* find_record(const std::vector<popup_record>& records, const std::string& name) {
    for (const popup_record& r : records)
        if (r.name == name)
            return &r;
    return nullptr;
}

std::string character_file(const std::string& home) {
    return home + "/.MireVale/char_configs/" + character + ".cfg";
}

// ---------------------------------------------------------------------------------------- X

class SessionEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        record = dir.path() + "/received.txt";
    }
    xvfb_server x;
    temp_dir dir;
    std::string record;
};

struct end_case {
    const char* what;
    // Opens a modal dialog over the playing window (none when null); its title.
    bool (*open_dialog)(const xvfb_server& x, x_keyboard& keys, const std::string& window);
    const char* dialog_title;
    int signal_number;
};

bool close_request(const xvfb_server& x, x_keyboard&, const std::string& window) {
    return send_close_request(x.display_name(), window);
}

bool save_logfile(const xvfb_server&, x_keyboard& keys, const std::string&) {
    return keys.choose_menu_item("f", {"Down", "Down"});
}

TEST_F(SessionEnd, UnderXTheSignalSavesClosesAndExitsWithZeroWhateverIsOpen) {
    const end_case cases[] = {
        {"while playing", nullptr, nullptr, SIGTERM},
        {"over the logoff warning", close_request, "Logoff Warning", SIGTERM},
        {"over the file chooser, by SIGHUP", save_logfile, "Save Logfile", SIGHUP},
    };
    for (const end_case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(record, "");
        simulator sim(record, {"--scenario", "autologin", "--name", character});
        ASSERT_TRUE(sim.ready);
        kestrel_run k(x);
        const window_info w = k.wait_for_window(playing_title, window_timeout_ms);
        ASSERT_TRUE(w.found);
        x_keyboard keys(x, w.id);
        ASSERT_TRUE(keys.park_pointer());
        ASSERT_TRUE(keys.send_line("look"));
        ASSERT_TRUE(
            wait_until([&] { return typed_lines(record) == std::vector<std::string>{"look"}; },
                       line_timeout_ms))
            << joined(typed_lines(record));

        // Saved at the login already, but without the pop-ups the server defined after it.
        const std::string before = read_file(character_file(k.home()));
        EXPECT_EQ(find_record(popup_records(before), "who"), nullptr) << before;

        std::vector<std::string> typed_before = typed_lines(record);
        if (c.open_dialog) {
            ASSERT_TRUE(c.open_dialog(x, keys, w.id));
            ASSERT_TRUE(k.wait_for_window(c.dialog_title, window_timeout_ms).found);
            // Closing while playing asks the server first.
            if (c.open_dialog == close_request) {
                ASSERT_TRUE(
                    wait_until([&] { return typed_lines(record).size() == 2; }, line_timeout_ms));
            }
            typed_before = typed_lines(record);
        }

        ASSERT_EQ(kill(k.process(), c.signal_number), 0);
        ASSERT_EQ(k.wait_exit_code(exit_timeout_ms), 0);

        // The dialog was answered Cancel: nothing went to the server after it opened.
        EXPECT_EQ(typed_lines(record), typed_before) << joined(typed_lines(record));
        const std::vector<popup_record> saved = popup_records(read_file(character_file(k.home())));
        for (const char* name : {"who", "score", "journal"})
            EXPECT_NE(find_record(saved, name), nullptr) << name;
        EXPECT_TRUE(wait_until(
            [&] { return sim.events().find("client closed the connection") != std::string::npos; },
            line_timeout_ms))
            << sim.events();
        const std::string log = k.log_since_start();
        EXPECT_NE(log.find(std::string("serve_session_end() - ") + strsignal(c.signal_number)),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("requested exit"), std::string::npos) << log;
    }
}

// ---------------------------------------------------------------------------------- Wayland

// A toolkit program run as the compositor's client, its output kept in a file.
class wayland_client {
  public:
    wayland_client(const weston_server& w, const std::string& program, const std::string& home,
                   const std::string& output)
        : output_path(output) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::vector<std::string> env = w.client_env();
        env.push_back("HOME=" + home);
        pid = spawn({program}, environment_with(env, weston_server::client_env_unset()), home, out,
                    out);
        if (out >= 0)
            close(out);
    }
    ~wayland_client() { stop_process(pid); }
    wayland_client(const wayland_client&) = delete;
    wayland_client& operator=(const wayland_client&) = delete;

    pid_t process() const { return pid; }
    int wait_exit_code(int timeout_ms) {
        const int code = wait_exit(pid, timeout_ms);
        if (code != -1)
            pid = -1;
        return code;
    }
    std::string output() const { return read_file(output_path); }

  private:
    std::string output_path;
    pid_t pid = -1;
};

TEST(SessionEndOnWayland, PlaysOnAHeadlessCompositorAndEndsCleanlyOnSigterm) {
    weston_server compositor;
    ASSERT_TRUE(compositor.ok()) << "weston did not start:\n" << compositor.log();
    temp_dir dir;

    // What the toolkit prints there by itself.
    std::set<std::string> toolkit_own;
    {
        temp_dir home;
        wayland_client baseline(compositor, KESTREL_TOOLKIT_BASELINE, home.path(),
                                dir.path() + "/baseline.txt");
        ASSERT_EQ(baseline.wait_exit_code(baseline_timeout_ms), 0) << baseline.output();
        toolkit_own = criticals(baseline.output());
    }

    // A pop-up placed and sized in an X session before; the compositor decides where windows go,
    // so the place must survive this session while the size comes back.
    temp_dir home;
    write_character(home.path(), "<popup_window_list><single_popup_window><name>who</name>"
                                 "<x>300</x><y>200</y><width>420</width><height>260</height>"
                                 "</single_popup_window></popup_window_list>");
    const std::string record = dir.path() + "/received.txt";
    simulator sim(record, {"--scenario", "autologin", "--name", character});
    ASSERT_TRUE(sim.ready);
    const long log_start = std::max(0L, file_size(kestrel_debug_log));
    wayland_client k(compositor, kestrel_binary(), home.path(), dir.path() + "/kestrel.txt");

    // It connects, logs in and plays: the layout report follows the login.
    ASSERT_FALSE(wait_for_line(record, "kxlstatus", window_timeout_ms).empty())
        << sim.events() << k.output();
    EXPECT_NE(sim.events().find(std::string(character) + " logs in"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));

    ASSERT_EQ(kill(k.process(), SIGTERM), 0);
    ASSERT_EQ(k.wait_exit_code(exit_timeout_ms), 0) << k.output();

    const std::vector<popup_record> saved = popup_records(read_file(character_file(home.path())));
    const popup_record* who = find_record(saved, "who");
    ASSERT_NE(who, nullptr);
    EXPECT_EQ(who->x, 300);
    EXPECT_EQ(who->y, 200);
    EXPECT_EQ(who->width, 420);
    EXPECT_EQ(who->height, 260);
    // The pop-ups the server defined in this session were saved at the end of it.
    EXPECT_NE(find_record(saved, "score"), nullptr);
    EXPECT_NE(find_record(saved, "journal"), nullptr);
    EXPECT_TRUE(wait_until(
        [&] { return sim.events().find("client closed the connection") != std::string::npos; },
        line_timeout_ms))
        << sim.events();
    const std::string log = read_file(kestrel_debug_log, log_start);
    EXPECT_NE(log.find("serve_session_end() - Terminated"), std::string::npos) << log;
    EXPECT_NE(log.find("requested exit"), std::string::npos) << log;

    const std::set<std::string> ours = beyond(criticals(k.output()), toolkit_own);
    EXPECT_TRUE(ours.empty()) << "complaints the toolkit does not make on its own:\n"
                              << listed(ours) << "the toolkit's own:\n"
                              << listed(toolkit_own);
}

} // namespace

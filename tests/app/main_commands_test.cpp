// The client's commands in the program without the main window: a plain frame with a real main
// text window, the text path and the session behind them. A command's message begins its own
// block, so a tag the server left half-sent never swallows it, and the commands reach the real
// pane, the exit and the channel displays they were given.
#include "app/game_session.h"
#include "app/main_commands.h"
#include "app/session_events.h"
#include "app/session_state.h"
#include "app/speech_control.h"
#include "app/text_path.h"
#include "tests/support/test_panel_host.h"
#include "tests/support/widget_fixture.h"
#include "text/vorn_main_window.h"

#include <gtest/gtest.h>
#include <string>
#include <wx/frame.h>
#include <wx/timer.h>

namespace {

struct quiet_window : layout_request, client_voice, exit_request, speech_host {
    int exits = 0;
    void layout() override {}
    void say_client_line(const std::string&) override {}
    void request_exit() override { exits++; }
    bool speech_setting_on() const override { return false; }
    void store_speech_setting(bool) override {}
    void show_speech_message(const std::string&) override {}
};

int no_settings(setting) {
    return 0;
}

class MainCommands : public widget_fixture {
  protected:
    MainCommands() : frame(new wxFrame(nullptr, wxID_ANY, "commands")) {
        pane = new vorn_main_window(frame, &host, wxID_ANY, "main text window");
        text.set_main_window(pane);
    }
    ~MainCommands() override { EXPECT_TRUE(destroy_and_wait(frame)); }

    std::string shown() { return pane->core().all_text(); }

    wxFrame* frame;
    test_panel_host host;
    vorn_main_window* pane = nullptr;
    wxTimer ping_timer;
    session_state state;
    session_events events;
    text_path text{no_settings};
    quiet_window window;
    game_session session{*frame, ping_timer, state, events, text, window, window};
    speech_control speech{window, [] { return std::unique_ptr<speech_backend>(); }};
    main_commands commands{text, session, window, speech};
};

// "//scrollback" while the server's stream stops inside a tag: the message shows, and the
// stream's next text is text again.
TEST_F(MainCommands, AMessageBeginsItsOwnBlockWhateverTheStreamLeftOpen) {
    const std::string half_tag = "before\n;sicons;0101";
    text.process_socket_data(half_tag.data(), (int)half_tag.size());
    commands.process_command("//scrollback 64", true);
    const std::string after = "after\n";
    text.process_socket_data(after.data(), (int)after.size());
    const std::string all = shown();
    EXPECT_NE(all.find("64 MiB"), std::string::npos) << all;
    EXPECT_NE(all.find("after\n"), std::string::npos) << all;
    EXPECT_EQ(pane->core().scrollback_ceiling(), size_t(64) << 20);
}

TEST_F(MainCommands, CommandsReachThePaneAndTheExit) {
    commands.process_command("//echo said once", false);
    EXPECT_NE(shown().find("said once"), std::string::npos);
    commands.process_command("//clear", false);
    EXPECT_EQ(shown().find("said once"), std::string::npos);

    // Typed while disconnected: the offline word quits, a server's line never does.
    commands.process_command("quit", false, command_origin::server);
    EXPECT_EQ(window.exits, 0);
    commands.process_command("quit", false);
    EXPECT_EQ(window.exits, 1);

    // Before the channel window exists "//cclear" clears nothing and fails nothing.
    commands.process_command("//cclear", false);
}

} // namespace

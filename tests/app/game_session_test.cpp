// The session without the main window: a plain frame, the login phase, its subscribers, a layout
// and a voice that record what they are told. Subscribers hear each event with the phase already
// where the event puts it, and a connection's end is said before the panels are laid out anew.
#include "app/game_session.h"
#include "app/session_events.h"
#include "app/session_state.h"
#include "app/text_path.h"
#include "app/window_roles.h"
#include "tests/support/widget_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/frame.h>
#include <wx/timer.h>

namespace {

// Everything the session tells, as one list in the order it was told.
struct told_list : layout_request, client_voice {
    std::vector<std::string> told;
    void layout() override { told.push_back("layout"); }
    void say_client_line(const std::string& line) override { told.push_back("say " + line); }
};

int no_settings(setting) {
    return 0;
}

class GameSession : public widget_fixture {
  protected:
    GameSession() : frame(new wxFrame(nullptr, wxID_ANY, "Mire Vale - Player Ann")) {
        // A subscriber as a panel would be: it reads the phase and the title when it hears.
        session_hooks hooks;
        hooks.connecting = [this] { heard("connecting"); };
        hooks.logged_in = [this] { heard("logged_in"); };
        hooks.closed = [this] { heard("closed"); };
        hooks.ping_answered = [this](long) { told.told.push_back("ping"); };
        events.subscribe(hooks);
    }
    ~GameSession() override { EXPECT_TRUE(destroy_and_wait(frame)); }

    void heard(const std::string& event) {
        told.told.push_back(event + (state.playing() ? " playing" : " not playing") + " in '" +
                            std::string(frame->GetTitle().utf8_str()) + "'");
    }

    wxFrame* frame;
    wxTimer ping_timer;
    session_state state;
    session_events events;
    text_path text{no_settings};
    told_list told;
    game_session session{*frame, ping_timer, state, events, text, told, told};
};

TEST_F(GameSession, SubscribersHearEachEventWithThePhaseItSets) {
    session.tags().login("");
    EXPECT_EQ(told.told, (std::vector<std::string>{"logged_in playing in 'Mire Vale - Player Ann'",
                                                   "layout"}));
    EXPECT_EQ(session.phase(), login_phase::playing);

    told.told.clear();
    session.tags().ping_answer();
    EXPECT_EQ(told.told, std::vector<std::string>{"ping"});

    // The end: the phase and the title go back before the panels hear it, the line is said
    // before the panels are laid out anew.
    told.told.clear();
    session.close("Connection lost.");
    EXPECT_EQ(told.told, (std::vector<std::string>{"closed not playing in 'Mire Vale'",
                                                   "say Connection lost.", "layout"}));
    EXPECT_EQ(state.phase(), login_phase::not_logged_in);
}

// The server's tags set the phase the rest of the window reads; a logoff is a phase of its own
// until the connection ends.
TEST_F(GameSession, TheServersPhaseIsTheOneTheWindowReads) {
    session.tags().set_login_phase(login_phase::creating);
    EXPECT_EQ(state.phase(), login_phase::creating);
    EXPECT_FALSE(session.playing());
    session.tags().set_login_phase(login_phase::logged_off);
    EXPECT_EQ(state.phase(), login_phase::logged_off);
    session.close("Connection closed by server.");
    EXPECT_EQ(state.phase(), login_phase::not_logged_in);
}

} // namespace

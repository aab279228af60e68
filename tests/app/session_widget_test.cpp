// The session in the real main window with clocks the test moves: a sleep noticed with its line and
// a ping at once, a silent server said and then closed as a lost connection with the panels reset,
// and every one of those lines shown in the main window and handed to the voice.
#include "app/speech_reader.h"
#include "net/outgoing_buffer.h"
#include "tests/app/main_window_fixture.h"
#include "tests/util/moved_clock.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A loopback port that takes connections into its backlog and never answers: a connect to it
// stays open (waiting for the handshake) for as long as the test needs.
class mute_port {
  public:
    mute_port() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (bind(fd, (sockaddr*)&a, sizeof a) == 0 && listen(fd, 4) == 0 &&
            getsockname(fd, (sockaddr*)&a, &size) == 0)
            number = ntohs(a.sin_port);
    }
    ~mute_port() { close(fd); }
    int number = 0;

  private:
    int fd = -1;
};

class SessionWatch : public main_window_fixture {
  protected:
    void SetUp() override { open_window(); }
    void TearDown() override { close_window(); }

    // What waits for the voice, taken.
    std::vector<std::string> heard() {
        std::vector<std::string> lines;
        std::string line;
        while (mw->speech().control().reader().completed().next(&line))
            lines.push_back(line);
        return lines;
    }
    std::string sent() const {
        return std::string(game_outgoing.data, (size_t)game_outgoing.count);
    }

    // The window's ticks read it until the window has gone.
    moved_clock clock;
};

TEST_F(SessionWatch, SleepAndSilenceAreShownSpokenAndEndTheConnection) {
    DConfig& cfg = attach_configuration();
    game_session& session = mw->session();
    session.use_clock(clock);
    mute_port port;
    ASSERT_GT(port.number, 0);
    mw->socket_connect(port.number);
    ASSERT_TRUE(session.connection().is_open());
    feed(";slogin;Ann;elogin;");
    ASSERT_TRUE(session.playing());
    // Speech on as a login brings it, without a speech service: the lines wait for the voice.
    (*cfg.current())[setting::speak_game_text] = 1;
    mw->speech().control().reader().set_active(true);
    game_outgoing.clear();

    // The machine sleeps ten minutes: the line, and a ping at once.
    clock.sleep(10 * 60 * 1000);
    const connection_watch::wake_result woke = session.wake();
    EXPECT_TRUE(woke.pinged);
    EXPECT_EQ(woke.slept_ms, 10 * 60 * 1000);
    EXPECT_EQ(sent(), "kxping\n");
    const std::string resumed = "Resumed after 10 minutes asleep; checking the connection.";
    EXPECT_NE(shown().find(resumed + "\n"), std::string::npos) << shown();
    EXPECT_EQ(heard(), std::vector<std::string>{resumed});

    // Nothing answers it: said at 45 s, closed as lost at 90 s.
    clock.pass(44900);
    session.wake();
    EXPECT_EQ(heard(), std::vector<std::string>{});
    clock.pass(100);
    session.wake();
    const std::string silent = "The server has not answered for 45 seconds.";
    EXPECT_NE(shown().find(silent + "\n"), std::string::npos) << shown();
    EXPECT_EQ(heard(), std::vector<std::string>{silent});
    clock.pass(45000);
    session.wake();
    const std::string lost = "The connection was lost: the server stopped answering.";
    EXPECT_NE(shown().find("\n\n" + lost +
                           "\n\nTo log in again, type 'connect' or use the File / "
                           "Connect menu option.\n"),
              std::string::npos)
        << shown();
    EXPECT_EQ(heard(), std::vector<std::string>{lost});
    EXPECT_FALSE(session.connection().is_open());
    EXPECT_EQ(session.phase(), login_phase::not_logged_in);
    EXPECT_EQ(mw->GetTitle(), "Mire Vale");
    EXPECT_NE(log().find("game_session - " + lost + "\n"), std::string::npos) << log();
    cfg.detach_ui(&mw->settings());
}

} // namespace

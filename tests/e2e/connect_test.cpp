// Connecting never holds the window: against a server that takes the connection and never
// answers the handshake the window keeps answering keys and "//quit" ends the program at once.
#include "tests/e2e/play_support.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace test_support;

namespace {

// Listens on the game port, takes connections into its backlog and never says a word.
class silent_server {
  public:
    silent_server() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(KESTREL_GAME_PORT);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok = bind(fd, (sockaddr*)&a, sizeof a) == 0 && listen(fd, 8) == 0;
    }
    ~silent_server() { close(fd); }
    // Whether a client connected (it waits in the backlog, never accepted until now).
    bool was_connected() {
        fcntl(fd, F_SETFL, O_NONBLOCK);
        const int client = accept(fd, nullptr, nullptr);
        if (client < 0)
            return false;
        close(client);
        return true;
    }
    bool ok = false;

  private:
    int fd = -1;
};

TEST(Connect, SilentServerNeverFreezesTheWindow) {
    xvfb_server x;
    ASSERT_TRUE(x.ok());
    silent_server server;
    ASSERT_TRUE(server.ok) << "the game port is taken";
    kestrel_run k(x);
    const window_info w = k.wait_for_window("Mire Vale", 20000);
    ASSERT_TRUE(w.found);
    x_keyboard keys(x, w.id);

    // The handshake waits for up to ten seconds; meanwhile typed text shows at once.
    const auto started = std::chrono::steady_clock::now();
    const screenshot before = grab_window(x.display_name(), w.id);
    ASSERT_TRUE(keys.focus() && keys.type("look around"));
    EXPECT_TRUE(wait_until(
        [&] {
            const screenshot now = grab_window(x.display_name(), w.id);
            return now.ok() && !same_pixels(before, now, {0, 0, now.width, now.height});
        },
        3000))
        << "the window did not show the keys";
    ASSERT_TRUE(keys.key("ctrl+a") && keys.key("BackSpace"));
    ASSERT_TRUE(keys.send_line("//quit"));
    EXPECT_EQ(k.wait_exit_code(3000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8))
        << "the program waited for the handshake before it quit";
    EXPECT_TRUE(server.was_connected()) << "the program never reached the server";
}

} // namespace

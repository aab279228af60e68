// The main window's tick at rest: connected over TLS to a server on loopback that sends a piece
// only when the test says so, the tick stops once nothing is left to do, and what then comes on
// the socket runs it at once. A prompt waits three ticks from its last text, a tag is handled by
// the tick the socket woke and its color flash runs to its end, and an exit request counts its
// ticks down to the window's end; afterwards the tick rests again.
#include "net/ssl_context.h"
#include "tests/app/main_window_fixture.h"
#include "tests/net/tls_test_peer.h"
#include "text/vorn_textctrl.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// The server's side: after the handshake it writes each piece it is handed, and nothing else.
class scripted_server {
  public:
    explicit scripted_server(SSL_CTX* context)
        : server(context, [this](tls_peer_connection& peer) { serve(peer); }) {}
    ~scripted_server() {
        finish();
        server.join();
    }
    int port() const { return server.port(); }
    void send(const std::string& piece) {
        std::lock_guard<std::mutex> hold(lock);
        pieces.push_back(piece);
        changed.notify_one();
    }
    void finish() {
        std::lock_guard<std::mutex> hold(lock);
        done = true;
        changed.notify_one();
    }

  private:
    void serve(tls_peer_connection& peer) {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            changed.wait(hold, [this] { return done || !pieces.empty(); });
            if (pieces.empty())
                return;
            const std::string piece = std::move(pieces.front());
            pieces.pop_front();
            hold.unlock();
            peer.write_all(piece);
            hold.lock();
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> pieces;
    bool done = false;
    tls_test_server server;
};

class TickRest : public main_window_fixture {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(init_ssl()); }
    void SetUp() override {
        context = new_test_server_context();
        // The stream's callback runs as a sound card's thread runs it, so the stream rests
        // after its silence as it does in the program.
        audio_device.threaded = true;
        open_window();
        server = std::make_unique<scripted_server>(context);
        mw->session().connection().set_key_file(dir.path() + "/server_keys");
        mw->socket_connect(server->port());
        ASSERT_TRUE(pump_until([&] {
            return mw->session().connection().is_connected() && !mw->ticking();
        })) << "never connected and at rest; busy step: "
            << (mw->step_with_work() ? mw->step_with_work() : "none");
        // Nothing is left for a tick, and nothing wakes one by itself.
        ASSERT_EQ(mw->step_with_work(), nullptr);
        ASSERT_EQ(mw->next_step_due_in_ms(), -1);
        rested_at = mw->ticks_run();
    }
    void TearDown() override {
        server.reset();
        if (vorn_mw::instance()) {
            close_window();
        } else {
            // The window ended itself.
            vorn_client_debug_logfile_close();
            debug_level = 1;
        }
        SSL_CTX_free(context);
    }

    // Pumps until the tick has run past the rest it was found in and rests again.
    bool ticked_and_rested() {
        return pump_until([&] { return mw->ticks_run() > rested_at && !mw->ticking(); });
    }

    SSL_CTX* context = nullptr;
    std::unique_ptr<scripted_server> server;
    long rested_at = 0;
};

// A prompt is passed on at the third tick from the text that last extended it, the tick that read
// that text counting as the first, though the tick rested when its first part came; then the tick
// rests again at once.
TEST_F(TickRest, APromptWaitsThreeTicksFromItsLastText) {
    ansi_display_core& main_text = mw->parts().main_text_window->core();
    struct change {
        long tick;
        std::string collected;
    };
    std::vector<change> changes;
    std::string last;
    mw->on_every_tick([&] {
        if (main_text.collected_line() == last)
            return;
        last = main_text.collected_line();
        changes.push_back({mw->ticks_run(), last});
        // The rest of the prompt follows once its first part is in, while the ticks count.
        if (last == "What is ")
            server->send("your name? ");
    });
    std::vector<change> passed;
    const auto before = main_text.line_completed;
    main_text.line_completed = [&](const std::string& line) {
        passed.push_back({mw->ticks_run(), line});
        if (before)
            before(line);
    };

    server->send("What is ");
    ASSERT_TRUE(pump_until([&] { return !passed.empty() && !mw->ticking(); }));
    main_text.line_completed = before;
    mw->on_every_tick(nullptr);

    ASSERT_EQ(changes.size(), 3u);
    // The socket ran the tick that read the first part: no timer tick came before it.
    EXPECT_EQ(changes[0].tick, rested_at + 1);
    EXPECT_EQ(changes[0].collected, "What is ");
    EXPECT_EQ(changes[1].collected, "What is your name? ");
    EXPECT_EQ(changes[2].collected, "");
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0].collected, "What is your name? ");
    EXPECT_EQ(passed[0].tick, changes[1].tick + 2);
    EXPECT_EQ(changes[2].tick, passed[0].tick);
    EXPECT_EQ(mw->ticks_run(), passed[0].tick) << "the tick ran on after the prompt was passed on";
}

// A tag that arrives while the tick rests is handled by the tick the socket runs; the color flash
// it starts is stepped once a tick to its end, and the tick then rests with nothing to animate.
TEST_F(TickRest, ATagOnTheRestingSocketIsHandledAtOnceAndItsFlashEnds) {
    DConfig& cfg = attach_configuration();
    cfg.set(setting::colorflash_enable, 1);
    const vorn_textctrl& pane = mw->parts().main_text_window->text_control();
    std::vector<bool> flashing; // after each tick
    mw->on_every_tick([&] { flashing.push_back(!pane.flash_list().empty()); });

    constexpr int flash_ticks = 6;
    server->send(";sevent;colorflash 000000 806010 " + std::to_string(flash_ticks) + ";eevent;");
    ASSERT_TRUE(ticked_and_rested());
    mw->on_every_tick(nullptr);

    ASSERT_FALSE(flashing.empty());
    EXPECT_TRUE(flashing.front()) << "the tick the socket ran did not take the tag";
    EXPECT_TRUE(pane.flash_list().empty());
    EXPECT_FALSE(animation_has_work());
    // Every tick but the last one animated the flash, which ended on its own count.
    EXPECT_EQ(std::count(flashing.begin(), flashing.end(), true), (long)flashing.size() - 1);
    EXPECT_EQ((int)flashing.size(), flash_ticks + 1);
    cfg.set(setting::colorflash_enable, 0);
}

// An exit asked for while the tick rests counts down one step a tick: the window is destroyed at
// the ninth, and the tenth would end a process whose window were still there.
TEST_F(TickRest, AnExitRequestCountsItsTicksDown) {
    std::vector<int> remaining;
    mw->on_every_tick([&] { remaining.push_back(mw->get_exit_countdown().remaining()); });
    // The last step would end this process: ticks after the window's destruction are not given.
    mw->Bind(wxEVT_TIMER, [&](wxTimerEvent& event) {
        if (event.GetId() != vorn_mw::main_tick_id || !mw->IsBeingDeleted())
            event.Skip();
    });
    mw->system_shutdown_handler();
    ASSERT_TRUE(pump_until([] { return vorn_mw::instance() == nullptr; }));
    EXPECT_EQ(remaining, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_NE(log().find("vorn_mw::shutdown - requested exit\n"), std::string::npos) << log();
}

} // namespace

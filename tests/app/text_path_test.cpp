// The text path without a window: the server's stream reaches the receivers of its tags in
// order however it is split, and the client's own text waits for the main text window.
#include "app/text_path.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct session_recorder : session_tag_sink {
    std::vector<std::string> calls;
    void login(const char* name) override { calls.push_back(std::string("login ") + name); }
    void set_uuid(const char* data) override { calls.push_back(std::string("uuid ") + data); }
    void ping_answer() override { calls.push_back("pong"); }
    void set_login_phase(login_phase phase) override {
        calls.push_back("phase " + std::to_string((int)phase));
    }
};

// Every setting off: no channel window, no color flashes.
int no_settings(setting) {
    return 0;
}

const std::string stream = "Hello;slogin;Ann;elogin; there;suuid;u-1;euuid;;sevent;kxpong;eevent;";
const std::vector<std::string> expected = {"login Ann", "uuid u-1", "pong"};

} // namespace

TEST(TextPath, TagsReachTheirReceiversWholeOrSplitAtAnyOffset) {
    for (size_t cut = 0; cut <= stream.size(); cut++) {
        text_path text(no_settings);
        session_recorder session;
        text.sinks().session = &session;
        text.process_socket_data(stream.data(), (int)cut);
        text.process_socket_data(stream.data() + cut, (int)(stream.size() - cut));
        EXPECT_EQ(session.calls, expected) << "split at " << cut;
    }
}

// Before the main text window exists nothing the client says is lost: it goes to the debug log.
// Queued messages come out together on the tick, once.
TEST(TextPath, ClientTextWithoutAMainWindowGoesToTheLogAndQueuedTextWaitsForTheTick) {
    log_capture log;
    text_path text(no_settings);
    text.write_main_text("direct words\n");
    text.queue_message("first ");
    text.queue_message("second\n");
    EXPECT_EQ(log.text().find("first"), std::string::npos);
    text.show_queued_messages();
    text.show_queued_messages();
    const std::string logged = log.text();
    EXPECT_NE(logged.find("vorn_mw - client text: direct words\n"), std::string::npos) << logged;
    const std::string queued_line = "vorn_mw - client text: first second\n";
    const size_t queued = logged.find(queued_line);
    ASSERT_NE(queued, std::string::npos) << logged;
    EXPECT_EQ(logged.find("first", queued + queued_line.size()), std::string::npos)
        << "shown twice:\n"
        << logged;
}

// Speech in the real main window: what the reader hears of the server's text as the router sends
// it to the panes, and what it never hears (the player's echoed command, the client's messages).
#include "app/speech_reader.h"
#include "tests/app/main_window_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class MainWindowSpeech : public main_window_fixture {
  protected:
    void SetUp() override { open_window(); }
    void TearDown() override { close_window(); }
};

std::vector<std::string> drain(speech_queue& q) {
    std::vector<std::string> out;
    std::string text;
    while (q.next(&text))
        out.push_back(text);
    return out;
}

} // namespace

TEST_F(MainWindowSpeech, GameTextIsHeardOnceAndNamedAfterItsChannelOrPopup) {
    DConfig& cfg = attach_configuration();
    feed(";slogin;Ann;elogin;");
    cfg.set(setting::channel_window_enable, 1);
    cfg.set(setting::channel_window_dupe, 1);
    cfg.set(setting::popup_display, 1);
    cfg.set(setting::local_echo, 1);
    feed(";swindow_create;who\nWho is online\n40 20\nwho\n;ewindow_create;");
    // The reader as the setting switches it, without a speech service behind it.
    speech_reader& reader = mw->speech().control().reader();
    reader.set_active(true);

    mw->process_command("look", true);
    feed("\x1b[1;33mVillage Square\x1b[0m\r\nA well stands here.\n");
    // Duplicated into the main window, the channel's line is still heard once.
    feed(";schdiv;chat;echdiv;Bob: hi\n;tchudiv;");
    feed(";sappend;who;eappend;Aria the Bold\n;tunappend;");
    cfg.set(setting::channel_window_dupe, 0);
    feed(";schdiv;ooc;echdiv;Sable waves\n;tchudiv;");
    // An unknown pop-up: the apology is the client's; the text goes to the main window.
    feed(";sappend;nosuch;eappend;stray\n;tunappend;");
    mw->process_command("//echo client text", false);

    EXPECT_NE(shown().find("look"), std::string::npos) << "the echo is shown";
    EXPECT_EQ(drain(reader.completed()),
              (std::vector<std::string>{"Village Square", "A well stands here.", "chat: Bob: hi",
                                        "who: Aria the Bold", "ooc: Sable waves", "stray"}));
    // Review reaches only what the main window showed.
    EXPECT_EQ(reader.recent_line(1), "stray");
    EXPECT_EQ(reader.recent_line(2), "chat: Bob: hi");
    EXPECT_EQ(reader.recent_line(3), "A well stands here.");
    cfg.detach_ui(&mw->settings());
}

// The input line under a real toolkit: keyboard dispatcher, histories, password entry, paste from
// the X primary selection, wheel, and the frame around it.
#include "config/dconfig.h"
#include "hud/fonts.h"
#include "tests/support/log_capture.h"
#include "tests/support/process.h"
#include "tests/support/widget_fixture.h"
#include "text/ansi_display_core.h"
#include "text/clipboard.h"
#include "text/input_line_host.h"
#include "text/vorn_input_window.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <wx/frame.h>

using namespace test_support;

namespace {

// The main text pane: 10 lines of 12-pixel glyphs, filled well past one page.
constexpr int glyph_px = 10;
// Twelve-pixel lines in a ten-line pane make Ctrl-Up and Ctrl-Down move by pane_lines / 2 = 5
// lines.
constexpr int glyph_height = 12;
constexpr int pane_lines = 10;

// Built on first use and then shared by every pane these tests create.
glyph_table& fixed_pitch() {
    static glyph_table table = glyph_table::uniform(glyph_px, glyph_height, 255);
    return table;
}

struct main_pane {
    // The hundred lines fill ten pages, so the pane has room to be scrolled back by half pages and
    // by wheel notches.
    main_pane() : core(model) {
        model.compute_char_widths(fixed_pitch(), false);
        model.on_resize(800, pane_lines * glyph_height);
        for (int i = 0; i < 100; i++)
            core.add_text(("line " + std::to_string(i) + "\n").c_str());
    }
    // model is declared before core, so it is constructed first and is ready when core's
    // constructor receives it.
    vorn_text_model model;
    ansi_display_core core;
};

// Records what the line asks of the window around it, one string per call.
class recording_host : public input_line_host {
  public:
    // Setting with_main to false makes the line act as if no main pane exists.
    ansi_display_core* main_display() override { return with_main ? &pane.core : nullptr; }
    bool main_has_selection() override { return main_selection; }
    // Dropping also clears the flag, so the next Ctrl-C or Escape finds no main selection.
    void main_drop_selection() override {
        calls.push_back("main_drop_selection");
        main_selection = false;
    }
    bool channel_held() override { return channel_is_held; }
    // Clears the held flag, so the next Ctrl-Q or Escape sees the channel already following.
    void channel_follow() override {
        calls.push_back("channel_follow");
        channel_is_held = false;
    }
    void channel_drop_selection() override { calls.push_back("channel_drop_selection"); }
    // echo picks the prefix, "command" or "quiet"; the function-key aliases arrive as quiet.
    void process_command(const char* line, bool echo) override {
        calls.push_back(std::string(echo ? "command " : "quiet ") + line);
        // Records the line's mode at the moment of the call, or -1 before edit is set; the
        // password test reads this.
        visible_when_processed.push_back(edit ? edit->is_visible_mode() : -1);
    }
    void begin_client_message() override { calls.push_back("begin_client_message"); }
    void write_main_text(const char* text) override {
        calls.push_back(std::string("text ") + text);
    }
    void send_to_server(const char* line) override { calls.push_back(std::string("send ") + line); }
    bool character_logged_in() const override { return is_logged_in; }
    // The settings are the configuration store's, which the tests set directly.
    int setting_value(setting which) const override { return DConfig::get().get(which); }
    void open_url(const char* url) override { calls.push_back(std::string("url ") + url); }
    bool transfer_focus_main(wxWindow*) override { return false; }
    void change_text_font_size(int d) override { calls.push_back("font " + std::to_string(d)); }
    void change_channel_height(int d) override { calls.push_back("channel " + std::to_string(d)); }
    void change_input_height(int d) override { calls.push_back("input " + std::to_string(d)); }
    void change_automap_size(int d) override { calls.push_back("automap " + std::to_string(d)); }
    void toggle_automap() override { calls.push_back("toggle_automap"); }
    void toggle_hp_bar() override { calls.push_back("toggle_hp_bar"); }
    void toggle_preference(setting which) override {
        calls.push_back("preference " + std::to_string((int)which));
    }
    void popup_quick_toggle(int n) override { calls.push_back("popup " + std::to_string(n)); }
    void open_scrollback_search() override { calls.push_back("search"); }
    // Builds a record such as "49 alt" from the code and the modifier flags; speech_takes decides
    // whether the line stops there.
    bool speech_key(int code, bool c, bool a, bool s) override {
        speech_keys.push_back(std::to_string(code) + (c ? " ctrl" : "") + (a ? " alt" : "") +
                              (s ? " shift" : ""));
        return speech_takes;
    }

    main_pane pane;
    bool with_main = true;
    bool main_selection = false;
    bool channel_is_held = false;
    bool is_logged_in = true;
    // Set by SetUp once the window exists.
    vorn_line_edit* edit = nullptr;
    std::vector<std::string> calls;
    std::vector<int> visible_when_processed;
    // The keys offered to speech, and whether it takes them.
    std::vector<std::string> speech_keys;
    bool speech_takes = false;
};

using calls_t = std::vector<std::string>;

// Bit flags, combined as ctrl | shift.
constexpr int none = 0, ctrl = 1, shift = 2, alt = 4;

// Also the window name that xdotool searches for, anchored at both ends.
constexpr const char* frame_title = "line edit test";

class LineEdit : public widget_fixture {
  protected:
    void SetUp() override {
        // DConfig::get() is one store for the whole process, so every test sets again the three
        // settings that other tests change.
        create_global_fonts();
        DConfig& config = DConfig::get();
        // A default configuration is created only when none exists yet.
        if (!config.current())
            config.setup_default_config("");
        config.set(setting::keypad_walking, 1);
        config.set(setting::cmd_pushthrough, 0);
        config.set(setting::locking_scrollback_enable, 0);
        frame = new wxFrame(nullptr, wxID_ANY, frame_title, wxDefaultPosition, wxSize(400, 200));
        // "main" gives the window's name; FrameAndFlash expects the line itself to be named "main
        // input window".
        window = new vorn_input_window(frame, wxID_ANY, "main", &host);
        edit = &window->line_edit();
        host.edit = edit;
        // A 300 by 40 window leaves the line a 296 by 38 area at (2, 1) inside the frame.
        ASSERT_TRUE(show_and_wait(frame, window, [this] { window->set_geometry(0, 0, 300, 40); }))
            << "the input window was never painted";
    }
    void TearDown() override { EXPECT_TRUE(destroy_and_wait(frame)); }

    // A key-down; true when the key was passed on to the control.
    bool down(int code, int mods = none) {
        // The event is built by hand, with its modifier fields filled directly, and handed
        // straight to key_down without the toolkit's dispatch.
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.m_controlDown = (mods & ctrl) != 0;
        e.m_shiftDown = (mods & shift) != 0;
        e.m_altDown = (mods & alt) != 0;
        e.SetEventObject(edit);
        edit->key_down(e);
        // In wxWidgets a handler that calls Skip lets the event go on to the native control, so
        // true means the line did not consume the key.
        return e.GetSkipped();
    }
    void up(int code) {
        wxKeyEvent e(wxEVT_KEY_UP);
        e.m_keyCode = code;
        e.SetEventObject(edit);
        edit->key_up(e);
    }
    bool press(int code, int mods = none) {
        const bool passed_on = down(code, mods);
        // Each press is followed by its release, so the line's own repeat tracking sees a whole
        // press.
        up(code);
        return passed_on;
    }
    // Types a line and submits it with Enter.
    void submit(const std::string& line) {
        type(line);
        press(WXK_RETURN);
    }
    void type(const std::string& text) {
        // ChangeValue sets the text without sending a text-changed event; the caret is then put at
        // the end, as after typing.
        edit->ChangeValue(wxString::FromUTF8(text.c_str()));
        edit->SetInsertionPointEnd();
    }
    std::string text() const { return std::string(edit->GetValue().utf8_str()); }
    ansi_display_core& main() { return host.pane.core; }
    // The main pane scrolled back by a half page.
    void hold_main() {
        // Following is stopped before scrolling, so the half page up leaves the view held.
        main().hold_if_following();
        main().half_page_up();
        ASSERT_FALSE(main().is_following());
    }
    void wheel(int rotation) {
        wxMouseEvent e(wxEVT_MOUSEWHEEL);
        e.m_wheelRotation = rotation;
        // 120 is wxWidgets' usual delta for one notch, so a rotation of 120 is a whole notch and
        // 60 is half of one.
        e.m_wheelDelta = 120;
        e.SetEventObject(edit);
        edit->on_wheel(e);
    }

    // Runs xdotool while the toolkit keeps dispatching; false when it fails or hangs.
    bool xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t pid = spawn(argv, environment_with({}));
        if (pid < 0)
            return false;
        int code = -1;
        // wait_exit with 0 is polled and stays negative until xdotool has exited. If pump_until
        // gives up first, the process is stopped and the call counts as a failure.
        if (pump_until([&] { return (code = wait_exit(pid, 0)) >= 0; }))
            return code == 0;
        stop_process(pid);
        return false;
    }

    recording_host host;
    wxFrame* frame = nullptr;
    vorn_input_window* window = nullptr;
    vorn_line_edit* edit = nullptr;
};

TEST_F(LineEdit, NumberPadWalksOncePerPressInBothNumLockStates) {
    struct walk_case {
        int code;
        const char* command;
    };
    // Each direction appears with both its navigation code and its digit code, so walking works
    // whether Num Lock is on or off.
    const walk_case cases[] = {
        {WXK_NUMPAD_HOME, "northwest"},
        {WXK_NUMPAD7, "northwest"},
        {WXK_NUMPAD_UP, "north"},
        {WXK_NUMPAD8, "north"},
        {WXK_NUMPAD_PAGEUP, "northeast"},
        {WXK_NUMPAD9, "northeast"},
        {WXK_NUMPAD_LEFT, "west"},
        {WXK_NUMPAD4, "west"},
        {WXK_NUMPAD_BEGIN, "scan -kx"},
        {WXK_NUMPAD5, "scan -kx"},
        {WXK_CLEAR, "scan -kx"},
        {WXK_NUMPAD_RIGHT, "east"},
        {WXK_NUMPAD6, "east"},
        {WXK_NUMPAD_END, "southwest"},
        {WXK_NUMPAD1, "southwest"},
        {WXK_NUMPAD_DOWN, "south"},
        {WXK_NUMPAD2, "south"},
        {WXK_NUMPAD_PAGEDOWN, "southeast"},
        {WXK_NUMPAD3, "southeast"},
        {WXK_NUMPAD_ADD, "up"},
        {WXK_NUMPAD_SUBTRACT, "down"},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.command);
        host.calls.clear();
        EXPECT_FALSE(down(c.code));
        EXPECT_FALSE(down(c.code)) << "an auto-repeat is consumed";
        EXPECT_FALSE(down(c.code));
        up(c.code);
        // After a release the next press walks again, so two presses give exactly two walks.
        EXPECT_FALSE(down(c.code));
        up(c.code);
        const std::string walk = std::string("command ") + c.command;
        EXPECT_EQ(host.calls, (calls_t{walk, walk}));
    }
}

TEST_F(LineEdit, WalkingReturnsTheViewAndLeavesModifiedOrDisabledKeysToTheControl) {
    hold_main();
    press(WXK_NUMPAD8);
    EXPECT_TRUE(main().is_following()) << "walking shows where the player went";

    host.calls.clear();
    // Shift with a number-pad key is not walking, so the key goes to the control.
    EXPECT_TRUE(press(WXK_NUMPAD8, shift));
    EXPECT_TRUE(press(WXK_NUMPAD_HOME, shift));
    // With walking switched off, even a plain number-pad key passes on.
    DConfig::get().set(setting::keypad_walking, 0);
    EXPECT_TRUE(press(WXK_NUMPAD8));
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(LineEdit, RollingFromOneWalkingKeyToTheNextWalksBothOnce) {
    down(WXK_NUMPAD8);
    down(WXK_NUMPAD9); // pressed before 8 is released
    up(WXK_NUMPAD8);
    down(WXK_NUMPAD9); // 9's auto-repeat
    // Another repeat of 9: releasing 8 in between did not let 9 walk a second time.
    down(WXK_NUMPAD9);
    up(WXK_NUMPAD9);
    EXPECT_EQ(host.calls, (calls_t{"command north", "command northeast"}));
}

TEST_F(LineEdit, RealKeyboardEventsReachTheDispatcher) {
    // Focus first, so the X key events that xdotool sends land in the line.
    edit->SetFocus();
    ASSERT_TRUE(xdotool({"search", "--sync", "--onlyvisible", "--name",
                         std::string("^") + frame_title + "$", "windowfocus", "--sync"}));
    // Types the four letters with a 12 ms delay between keys.
    ASSERT_TRUE(xdotool({"type", "--delay", "12", "--", "look"}));
    // F1 last marks the end: whatever the keys before it cause is recorded before its alias.
    ASSERT_TRUE(xdotool({"key", "--", "Return", "ctrl+m", "KP_8", "F1"}));
    ASSERT_TRUE(pump_until([&] { return !host.calls.empty() && host.calls.back() == "quiet f01"; }))
        << ::testing::PrintToString(host.calls);
    // Return submits "look", Ctrl-M toggles the automap rather than acting as Enter, and KP_8
    // walks north.
    EXPECT_EQ(host.calls,
              (calls_t{"command look", "toggle_automap", "command north", "quiet f01"}));
    EXPECT_EQ(text(), "");
}

TEST_F(LineEdit, CtrlCopiesTheLineSelectionElseDropsTheMainSelectionElseSendsBreak) {
    type("hello world");
    edit->SetSelection(0, 5);
    const long caret = edit->GetInsertionPoint();
    // Control goes down alone first, as on a real keyboard, before C arrives with ctrl set.
    down(WXK_CONTROL);
    down('C', ctrl);
    // With text selected in the line, Ctrl-C copies only that text and makes no host call.
    EXPECT_EQ(std::string(get_clipboard_data().utf8_str()), "hello");
    long from = -1, to = -1;
    edit->GetSelection(&from, &to);
    EXPECT_EQ(from, to) << "the selection is dropped";
    EXPECT_EQ(edit->GetInsertionPoint(), caret) << "the caret stays";
    EXPECT_EQ(text(), "hello world");
    EXPECT_TRUE(host.calls.empty());
    up('C');

    // With no selection in the line but one in the main pane, Ctrl-C drops that selection and
    // empties the line.
    host.main_selection = true;
    down('C', ctrl);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(host.calls, (calls_t{"main_drop_selection"}));
    up('C');

    host.calls.clear();
    type("kill all");
    hold_main();
    // With neither selection, Ctrl-C empties the line, sends the byte shown in the expected record
    // and makes the held main view follow again.
    down('C', ctrl);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(host.calls, (calls_t{"send \x03"}));
    EXPECT_TRUE(main().is_following());
}

TEST_F(LineEdit, CtrlShortcutsReachTheHostOncePerPress) {
    struct ctrl_case {
        int code;
        int mods;
        calls_t expected;
    };
    // Each shortcut maps to one host call. Ctrl-K empties the line with no call, and Ctrl-Shift-6
    // and Ctrl-Shift-0 make no call. Both shifted and unshifted characters are listed, such as '['
    // and '}'.
    const ctrl_case cases[] = {
        {'=', ctrl, {"font 1"}},
        {WXK_NUMPAD_ADD, ctrl, {"font 1"}},
        {'-', ctrl, {"font -1"}},
        {'=', ctrl | shift, {"channel 5"}},
        {'_', ctrl | shift, {"channel -5"}},
        {'[', ctrl, {"automap -1"}},
        {']', ctrl, {"automap 1"}},
        {'[', ctrl | shift, {"input -12"}},
        {'}', ctrl | shift, {"input 12"}},
        {'M', ctrl, {"toggle_automap"}},
        {'p', ctrl, {"toggle_hp_bar"}},
        {'D', ctrl, {"send \x03"}},
        {'\\', ctrl, {"send \x1A"}},
        {'K', ctrl, {}},
        {'f', ctrl, {"search"}},
        {'F', ctrl | shift, {"search"}},
        {'1', ctrl, {"popup 1"}},
        {'0', ctrl, {"popup 10"}},
        {'1', ctrl | shift, {"toggle_automap"}},
        {'2', ctrl | shift, {"preference " + std::to_string((int)setting::group_status_display)}},
        {'3', ctrl | shift, {"toggle_hp_bar"}},
        {'4', ctrl | shift, {"preference " + std::to_string((int)setting::enemy_hpbar_enable)}},
        {'5', ctrl | shift, {"preference " + std::to_string((int)setting::exp_display)}},
        {'6', ctrl | shift, {}},
        {'7', ctrl | shift, {"preference " + std::to_string((int)setting::fkey_button_display)}},
        {'8', ctrl | shift, {"preference " + std::to_string((int)setting::popup_display)}},
        {'9', ctrl | shift, {"preference " + std::to_string((int)setting::mw_scrollbar_enable)}},
        {'0', ctrl | shift, {}},
    };
    for (const ctrl_case& c : cases) {
        SCOPED_TRACE(std::string(1, (char)c.code) + ((c.mods & shift) ? " with shift" : ""));
        host.calls.clear();
        type("typed");
        // The first down and its repeat are both consumed, but only the first reaches the host.
        EXPECT_FALSE(down(c.code, c.mods));
        EXPECT_FALSE(down(c.code, c.mods)) << "the repeat is swallowed";
        up(c.code);
        EXPECT_EQ(host.calls, c.expected);
        // These three shortcuts also clear the typed line.
        if (c.code == 'D' || c.code == '\\' || c.code == 'K') {
            EXPECT_EQ(text(), "");
        }
    }

    host.calls.clear();
    host.is_logged_in = false;
    // While logged out, Ctrl-3 is still consumed but asks for no pop-up.
    EXPECT_FALSE(press('3', ctrl)) << "consumed even while pop-ups cannot open";
    EXPECT_TRUE(host.calls.empty());
    // Ctrl-Backspace goes to the control every time, repeats included.
    EXPECT_TRUE(down(WXK_BACK, ctrl));
    EXPECT_TRUE(down(WXK_BACK, ctrl)) << "Ctrl-Backspace keeps repeating";
}

// Speech sees every key first, modifiers alone included; a key it takes goes nowhere else, one it
// leaves behaves as before.
TEST_F(LineEdit, SpeechIsOfferedEveryKeyFirst) {
    type("typed");
    // While speech takes keys, nothing reaches the host and the line keeps its text, even on
    // Enter.
    host.speech_takes = true;
    EXPECT_FALSE(press('1', alt));
    EXPECT_FALSE(press('M', ctrl));
    EXPECT_FALSE(press(WXK_NUMPAD8));
    EXPECT_FALSE(press(WXK_RETURN));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(text(), "typed");

    host.speech_takes = false;
    // Control alone is offered to speech with its own ctrl flag set, then passed on.
    EXPECT_TRUE(press(WXK_CONTROL, ctrl));
    // Alt-1 is no shortcut here, so once speech declines it the control gets it.
    EXPECT_TRUE(press('1', alt));
    EXPECT_FALSE(press('M', ctrl));
    EXPECT_EQ(host.calls, calls_t{"toggle_automap"});
    // The order is the four keys that speech took, then the three offered afterwards; 49 and 77
    // are the character codes of '1' and 'M'.
    EXPECT_EQ(host.speech_keys,
              (calls_t{"49 alt", "77 ctrl", std::to_string(WXK_NUMPAD8), std::to_string(WXK_RETURN),
                       std::to_string(WXK_CONTROL) + " ctrl", "49 alt", "77 ctrl"}));
}

TEST_F(LineEdit, FreezeAndUnfreezeTheMainThenTheChannelWindow) {
    // Ctrl-S holds the main pane.
    press('S', ctrl);
    EXPECT_FALSE(main().is_following());
    host.channel_is_held = true;
    // Ctrl-Q unfreezes one window per press: the main pane if it is held, otherwise the channel
    // window.
    press('Q', ctrl);
    EXPECT_TRUE(main().is_following());
    EXPECT_TRUE(host.channel_is_held) << "the main window is unfrozen first";
    press('Q', ctrl);
    EXPECT_EQ(host.calls, (calls_t{"channel_follow"}));
}

TEST_F(LineEdit, HistoryStoresRepeatsOnceAndKeepsTheTypedLineWhileBrowsing) {
    // The widget starts in set 0; this switches it to the logged-in set.
    edit->select_history_set(history_set_logged_in);
    submit("look");
    submit("look");
    EXPECT_EQ(host.calls, (calls_t{"command look", "command look"}));
    EXPECT_EQ(text(), "");
    press(WXK_UP);
    EXPECT_EQ(text(), "look");
    press(WXK_UP);
    EXPECT_EQ(text(), "look") << "stored once: nothing older";

    // Down from the recalled "look" returns to the typed line, where new text is then typed.
    press(WXK_DOWN);
    type("abc");
    // Down from the typed line saves "abc" and empties the line; Up brings it back with the caret
    // at the end.
    press(WXK_DOWN);
    EXPECT_EQ(text(), "");
    press(WXK_UP);
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(edit->GetInsertionPoint(), edit->GetLastPosition());

    host.calls.clear();
    // show_history opens a client message, then writes the active set's listing to the main pane.
    edit->show_history();
    EXPECT_EQ(host.calls,
              (calls_t{"begin_client_message", "text \nRecent Command History:\n 1 - look\n"}));
}

TEST_F(LineEdit, NonAsciiCommandsComeBackFromTheHistoryUnchanged) {
    // The UTF-8 bytes go through wxString::FromUTF8 into the control and back out through utf8_str
    // unchanged.
    submit("say caf\xC3\xA9");
    press(WXK_UP);
    EXPECT_EQ(text(), "say caf\xC3\xA9");
    press(WXK_RETURN);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0], host.calls[1]) << "the recalled line is sent as the first was";
}

TEST_F(LineEdit, UpAndDownMoveBetweenTheLinesOfAMultiLineInput) {
    type("ab\ncd\nef");
    // The caret starts at 4 in "ab\ncd\nef". Up moves it 4 to 2 to 0, and Down moves it 2 to 5 to
    // 8, the end of the text.
    edit->SetInsertionPoint(4);
    struct step {
        int key;
        long caret;
    };
    const step steps[] = {{WXK_UP, 2}, {WXK_UP, 0}, {WXK_DOWN, 2}, {WXK_DOWN, 5}, {WXK_DOWN, 8}};
    for (const step& s : steps) {
        press(s.key);
        EXPECT_EQ(edit->GetInsertionPoint(), s.caret);
    }
    EXPECT_EQ(text(), "ab\ncd\nef") << "no history step while moving";

    // Ctrl-Enter inserts a newline instead of submitting.
    down(WXK_RETURN, ctrl);
    EXPECT_EQ(text(), "ab\ncd\nef\n");
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(LineEdit, SelectLastCommandKeepsTheLineSelectedForTheNextKey) {
    // With cmd_pushthrough on and the character logged in, the submitted line stays in the
    // control, wholly selected.
    DConfig::get().set(setting::cmd_pushthrough, 1);
    submit("north");
    submit("look");
    EXPECT_EQ(text(), "look");
    long from = -1, to = -1;
    edit->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 4);

    press(WXK_RETURN);
    EXPECT_EQ(host.calls.back(), "command look") << "Enter repeats it";
    press(WXK_UP);
    EXPECT_EQ(text(), "north") << "Up skips the command that is already shown";

    type("look");
    // In wxWidgets, (-1, -1) selects all of the text.
    edit->SetSelection(-1, -1);
    // Home drops the selection and moves the caret to 0, leaving the text as it was.
    press(WXK_HOME);
    edit->GetSelection(&from, &to);
    EXPECT_EQ(from, to);
    EXPECT_EQ(edit->GetInsertionPoint(), 0);

    // A line the player selected that is not the last command: one step up shows the last one.
    submit("look");
    type("other");
    edit->SetSelection(-1, -1);
    press(WXK_UP);
    EXPECT_EQ(text(), "look");

    // Logged out, the line is emptied as usual.
    host.is_logged_in = false;
    submit("west");
    EXPECT_EQ(text(), "");
}

TEST_F(LineEdit, PasswordsAreNeitherStoredNorKeptNorShown) {
    DConfig::get().set(setting::cmd_pushthrough, 1);
    // No set was selected, so "hello" is stored in set 0 above "connect".
    submit("hello");
    edit->set_hidden_mode();
    submit("secret");
    EXPECT_EQ(host.calls.back(), "command secret");
    EXPECT_EQ(host.visible_when_processed.back(), 0) << "process_command must not echo it";
    EXPECT_EQ(text(), "") << "not left selected for the next Enter";
    EXPECT_EQ(edit->GetDefaultStyle().GetTextColour(), *wxBLACK) << "a retry stays invisible";

    type("again");
    press(WXK_UP);
    EXPECT_EQ(text(), "again") << "no browsing while a password is typed";

    edit->set_normal_mode();
    EXPECT_EQ(edit->GetDefaultStyle().GetTextColour(), *wxWHITE);
    type("");
    // Up from the empty line shows "hello", the newest in set 0, and then "connect" below it.
    press(WXK_UP);
    EXPECT_EQ(text(), "hello");
    press(WXK_UP);
    EXPECT_EQ(text(), "connect") << "set 0 still offers the first connection";
    // Two Downs go back to "hello" and then to the typed line, which was empty.
    press(WXK_DOWN);
    press(WXK_DOWN);
    EXPECT_EQ(text(), "");
}

TEST_F(LineEdit, EscapeReturnsAHeldViewFirstThenEmptiesTheLine) {
    type("half typed");
    hold_main();
    // The first Escape only brings the held main view back and leaves the text alone.
    press(WXK_ESCAPE);
    EXPECT_TRUE(main().is_following());
    EXPECT_EQ(text(), "half typed");
    EXPECT_TRUE(host.calls.empty());

    host.channel_is_held = true;
    // The second Escape makes the held channel window follow.
    press(WXK_ESCAPE);
    EXPECT_EQ(host.calls, (calls_t{"channel_follow"}));
    EXPECT_EQ(text(), "half typed");

    host.calls.clear();
    // With nothing held, Escape empties the line and drops the selections in both panes, the main
    // pane first.
    press(WXK_ESCAPE);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(host.calls, (calls_t{"main_drop_selection", "channel_drop_selection"}));
}

TEST_F(LineEdit, PagingHoldsTheMainWindowAndOtherKeysReturnIt) {
    // PageUp holds the main pane.
    press(WXK_PAGEUP);
    EXPECT_FALSE(main().is_following());
    const int top = main().get_scroll_position();
    // Ctrl-Up scrolls half a page, five lines here.
    press(WXK_UP, ctrl);
    EXPECT_EQ(main().get_scroll_position(), top - pane_lines / 2);

    // Reaching for a modifier is not typing.
    EXPECT_TRUE(press(WXK_CONTROL));
    EXPECT_TRUE(press(WXK_SHIFT));
    EXPECT_FALSE(main().is_following());
    press(WXK_DOWN, ctrl);
    EXPECT_EQ(main().get_scroll_position(), top);

    DConfig::get().set(setting::locking_scrollback_enable, 1);
    // With locking scrollback on, a typed key still reaches the control but leaves the view held.
    EXPECT_TRUE(press('x'));
    EXPECT_FALSE(main().is_following()) << "the lock keeps the view";
    DConfig::get().set(setting::locking_scrollback_enable, 0);
    // With it off, typing brings the main view back to following.
    EXPECT_TRUE(press('x'));
    EXPECT_TRUE(main().is_following());

    host.with_main = false;
    press(WXK_PAGEUP);
    EXPECT_TRUE(press('x')) << "without a main window keys still reach the control";
}

TEST_F(LineEdit, FunctionKeysSendTheirAliasWhileLoggedIn) {
    struct fkey_case {
        int code;
        int mods;
        const char* command; // null: passed on to the control
    };
    // An alias is "f" and a two-digit number, with an "s" prefix for Shift and a "c" prefix for
    // Ctrl. Ctrl-Shift gives the "c" form, and Alt passes the key on.
    const fkey_case cases[] = {
        {WXK_F1, none, "quiet f01"},  {WXK_F12, shift, "quiet sf12"},
        {WXK_F3, ctrl, "quiet cf03"}, {WXK_F10, ctrl | shift, "quiet cf10"},
        {WXK_F2, alt, nullptr},
    };
    for (const fkey_case& c : cases) {
        SCOPED_TRACE(c.code - WXK_F1 + 1);
        host.calls.clear();
        // A null command means the key must be passed on.
        EXPECT_EQ(press(c.code, c.mods), c.command == nullptr);
        EXPECT_EQ(host.calls, c.command ? calls_t{c.command} : calls_t{});
    }
    host.calls.clear();
    // While logged out, function keys are passed on.
    host.is_logged_in = false;
    EXPECT_TRUE(press(WXK_F1));
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(LineEdit, EnterFollowsAndCutsOverlongLines) {
    hold_main();
    submit(std::string(vorn_line_edit::max_submit_chars + 10, 'a'));
    EXPECT_TRUE(main().is_following());
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0], "command " + std::string(vorn_line_edit::max_submit_chars, 'a'));

    // An empty line is still processed, with nothing after the prefix.
    submit("");
    EXPECT_EQ(host.calls.back(), "command ");
    // Up shows the cut long line, so the empty line was not stored as the newest command.
    press(WXK_UP);
    EXPECT_EQ(text().size(), (size_t)vorn_line_edit::max_submit_chars)
        << "the empty line was not stored";
}

TEST_F(LineEdit, PasteInsertsThePrimarySelectionAtTheCaretOrOverTheSelection) {
    // Captures the level-2 trace that the paste handlers write.
    log_capture log(2);
    // set_clipboard_data fills the selection that Ctrl-V reads from.
    set_clipboard_data("XY");
    type("abcd");
    edit->SetInsertionPoint(2);
    // "XY" goes in at caret 2, and the caret ends after it, at 4.
    press('V', ctrl);
    EXPECT_EQ(text(), "abXYcd");
    EXPECT_EQ(edit->GetInsertionPoint(), 4);

    // Selecting in the line makes that text the primary selection (X has only one): pasting
    // over it puts it back once, not beside itself.
    edit->SetSelection(1, 3);
    ASSERT_EQ(std::string(get_clipboard_data().utf8_str()), "bX");
    // The paste event goes through the handler chain, so pasteEvent runs before
    // manual_clipboard_paste.
    wxClipboardTextEvent paste(wxEVT_TEXT_PASTE, edit->GetId());
    paste.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(paste);
    // "bX" replaces the selected "bX", and the caret lands after it, at 3.
    EXPECT_EQ(text(), "abXYcd");
    EXPECT_EQ(edit->GetInsertionPoint(), 3);
    // Both routes show in the log: Ctrl-V calls manual_clipboard_paste directly, while the paste
    // event goes through pasteEvent first.
    EXPECT_EQ(log.text(), "vorn_line_edit::manual_clipboard_paste()\n"
                          "vorn_line_edit::pasteEvent()\n"
                          "vorn_line_edit::manual_clipboard_paste()\n");
}

TEST_F(LineEdit, WheelScrollsTheMainWindowByWholeNotches) {
    // One notch up scrolls back and holds the view.
    wheel(120);
    EXPECT_FALSE(main().is_following());
    wheel(120);
    const int top = main().get_scroll_position();
    wheel(-120);
    // Each whole notch moves three lines: one notch down adds 3, and one notch up takes 3 away.
    EXPECT_EQ(main().get_scroll_position(), top + 3);
    wheel(120);
    EXPECT_EQ(main().get_scroll_position(), top);

    // A fine-grained device: half notches add up, in either direction.
    wheel(60);
    // The first half notch moves nothing; the second completes a notch.
    EXPECT_EQ(main().get_scroll_position(), top);
    wheel(60);
    EXPECT_EQ(main().get_scroll_position(), top - 3);
    wheel(-60);
    EXPECT_EQ(main().get_scroll_position(), top - 3);
    wheel(-60);
    EXPECT_EQ(main().get_scroll_position(), top);
    // A half notch down, then a whole notch up: the pending half is discarded on the turn, so the
    // view moves one full notch up.
    wheel(-60);
    wheel(120);
    EXPECT_EQ(main().get_scroll_position(), top - 3) << "a turn back starts afresh";
}

TEST_F(LineEdit, FrameAndFlash) {
    EXPECT_EQ(edit->GetName(), "main input window");
    // The frame takes 2 pixels at the left and right and 1 at the top and bottom of the 300 by 40
    // window.
    EXPECT_EQ(edit->GetPosition(), wxPoint(2, 1));
    EXPECT_EQ(edit->GetSize(), wxSize(296, 38));

    using rgb = std::array<uint8_t, 3>;
    auto at = [&](int x, int y) {
        // pixel returns four bytes, and only the first three, the color, are compared.
        const std::array<uint8_t, 4> p = window->back_buffer().pixel(x, y);
        return rgb{p[0], p[1], p[2]};
    };
    const rgb white{255, 255, 255}, grey{128, 128, 128}, black{0, 0, 0};
    // render draws into the window's own back buffer, so the pixels are read from that same buffer
    // afterwards.
    vorn_bitmap& buffer = const_cast<vorn_bitmap&>(window->back_buffer());
    window->render(&buffer);
    // The outer column and rows are white, the second column grey, the two rightmost columns white
    // and the inside black.
    EXPECT_EQ(at(0, 20), white);
    EXPECT_EQ(at(1, 20), grey);
    EXPECT_EQ(at(298, 20), white);
    EXPECT_EQ(at(299, 20), white);
    EXPECT_EQ(at(150, 0), white);
    EXPECT_EQ(at(150, 39), white);
    EXPECT_EQ(at(150, 20), black);

    window->start_flash(); // 16 steps: even, so dark
    window->render(&buffer);
    EXPECT_EQ(at(0, 20), black);
    EXPECT_EQ(at(150, 0), black);
    // Advancing by one default period moves the flash on one step.
    window->animation_callback(vorn_embedded_window::flash_default_period_ms);
    window->render(&buffer);
    EXPECT_EQ(at(1, 20), white) << "every line lights up on odd steps";
    EXPECT_EQ(at(150, 39), white);

    // A 3 by 1 window leaves no room inside the frame, and the line is clamped to 1 by 1.
    window->set_geometry(0, 0, 3, 1);
    EXPECT_EQ(edit->GetSize(), wxSize(1, 1));
}

} // namespace

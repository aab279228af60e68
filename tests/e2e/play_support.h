// Playing the real program in end-to-end tests: the game simulator, the keyboard through xdotool,
// and screenshots of the main window with the main text frame located in them.
#pragma once

#include "build_settings.h"
#include "tests/support/xvfb.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#ifndef KESTREL_SIM_BINARY
#define KESTREL_SIM_BINARY "kestrel-sim"
#endif

namespace test_support {

// The game simulator recording what it receives into record; stopped when the object goes away.
// By default it listens on the game port this tree's program connects to (a test port, apart
// from a demo's); port 0 lets it pick a free port, reported by port(). What it logs on standard
// error is kept in a file next to the record.
class simulator {
  public:
    simulator(const std::string& record, const std::vector<std::string>& extra,
              int port = KESTREL_GAME_PORT);
    ~simulator();
    simulator(const simulator&) = delete;
    simulator& operator=(const simulator&) = delete;
    bool ready = false;
    int port() const { return listening_port; }
    std::string events() const; // its standard error so far

  private:
    pid_t pid = -1;
    int listening_port = 0;
    std::string events_file;
};

std::vector<std::string> lines_of(const std::string& text);
// The greeting line a client sends first.
bool is_greeting(const std::string& line);
// The lines the player typed, as the server received them: the greetings and the lines the
// client makes up by itself (layout reports, window notices, pings) are left out.
std::vector<std::string> typed_lines(const std::string& record);
// One line per entry, control characters written as \xNN, for comparing and printing.
std::string joined(const std::vector<std::string>& lines);
// A configuration of the character Tester in home (made here), holding settings: XML elements
// such as "<hint_button_enable>1</hint_button_enable>".
void write_character(const std::string& home, const std::string& settings);
// Waits until the recorded lines hold one starting with prefix; returns it ("" on time-out).
std::string wait_for_line(const std::string& record, const std::string& prefix, int timeout_ms);
// Polls condition every 50 ms until it holds (true) or timeout_ms has passed (false).
bool wait_until(const std::function<bool()>& condition, int timeout_ms);

// The keyboard of one top-level window, driven through xdotool (XTEST). There is no window
// manager on the test display, so focus() gives the window the input focus directly.
class x_keyboard {
  public:
    x_keyboard(const xvfb_server& x, const std::string& window_id);
    bool focus();
    bool type(const std::string& text);
    bool key(const std::string& keys); // xdotool key names, e.g. "Return", "ctrl+c", "Prior"
    bool key_down(const std::string& keys);
    bool key_up(const std::string& keys);
    // Focus, type the text (may be empty) and press Return.
    bool send_line(const std::string& text);
    // A left click at (x, y) of the window.
    bool click(int x, int y);
    // The pointer to the far corner of the screen (of the size xvfb_server gives by default),
    // where it hovers over nothing.
    bool park_pointer(int screen_width = 1280, int screen_height = 1024);
    // Opens a menu of the window's menu bar by its mnemonic letter, walks with the given keys
    // (xdotool key names such as "Down", "Right") and chooses the item reached with Return.
    bool choose_menu_item(const std::string& mnemonic, const std::vector<std::string>& walk);
    // Opens a menu by its mnemonic letter and chooses an item by its own, as a player who knows
    // the keys does.
    bool choose_by_mnemonics(const std::string& menu, const std::string& item);

  private:
    bool xdotool(const std::vector<std::string>& args);
    // The pointer parked, the window focused and Alt with the menu's letter pressed.
    bool open_menu(const std::string& mnemonic);
    std::vector<std::string> env;
    std::string window;
};

struct rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Pixels of a window as packed 0xRRGGBB values.
struct screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool ok() const { return width > 0 && height > 0; }
    uint32_t at(int x, int y) const { return pixels[(size_t)y * (size_t)width + (size_t)x]; }
};
screenshot grab_window(const std::string& display, const std::string& window_id);
// Rows of the main window above its client area (the menu bar): the client area begins with the
// first row whose right-most pixel is dark (the background there is a dark pattern).
int menu_bar_height(const screenshot& shot);
// The client area alone, so that positions are those the layout gives the panels.
screenshot below_menu_bar(const screenshot& shot);

// The buttons of a dialog's bottom row, left to right, found by their frames in a screenshot of
// the dialog (empty when none are found).
std::vector<rect> dialog_buttons(const screenshot& shot);
// Waits for the dialog with this title and clicks the button at position (from the left) of its
// button row. (Keys are no use here: without a window manager the toolkit sends the dialog's
// first key press to its focused button whatever the key.)
bool answer_dialog(const xvfb_server& x, kestrel_run& k, const std::string& title, int position,
                   int timeout_ms = 10000);
// Positions of the buttons of the dialogs, left to right as the toolkit places them.
constexpr int logoff_warning_exit_program = 0, logoff_warning_cancel = 1, logoff_warning_logoff = 2;
constexpr int quit_dialog_cancel = 0, quit_dialog_quit = 1;
// Closes the main window while a character plays: the logoff warning comes up and its
// "&Exit Program" ends the program.
bool close_and_exit_program(const xvfb_server& x, kestrel_run& k, const std::string& window_id);

// The colors of the two-pixel frame around the main text.
enum class frame_state { not_found, following, held };
struct text_frame {
    frame_state state = frame_state::not_found;
    rect outer; // the frame's outer rectangle
    rect text;  // inside the frame
};
// Finds the tallest framed area (the main text; the input line's frame is short).
text_frame find_text_frame(const screenshot& shot);

// True when every channel of a is within tolerance of b's.
bool color_near(uint32_t a, uint32_t b, int tolerance = 1);
int count_color(const screenshot& shot, const rect& area, uint32_t color, int tolerance = 1);
// The rows of area holding a pixel of that color: first and last (-1 when none).
void rows_with_color(const screenshot& shot, const rect& area, uint32_t color, int* first,
                     int* last);
// The number of windows the X server holds (xwininfo -root -tree), or -1 when it cannot be asked.
int x_window_count(const std::string& display);

// True when the two screenshots have the same pixels inside area.
bool same_pixels(const screenshot& a, const screenshot& b, const rect& area);

} // namespace test_support

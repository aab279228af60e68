// Playing the real program in end-to-end tests: the game simulator, the keyboard through xdotool,
// and screenshots of the main window with the main text frame located in them.
#include "tests/e2e/play_support.h"

// Before the X headers, whose macros would rename its identifiers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace test_support {

namespace {

// The simulator prints where it listens as soon as it is ready.
constexpr int simulator_start_timeout_ms = 10000;
constexpr const char* listening_prefix = "listening 127.0.0.1 ";
// Any single xdotool call is quick; a hung one must not hang the test.
constexpr int xdotool_timeout_ms = 10000;
// Delay between typed characters; the default is fine for a toolkit that reads every event.
constexpr const char* type_delay_ms = "12";
// A dialog button's frame: at least this much darker than the dialog in every channel, never
// as dark as text, and at least this wide.
constexpr int button_frame_contrast = 16;
constexpr int button_frame_darkest = 0x90;
constexpr int min_button_width = 40;
// Time for a menu to open before the next key goes to it.
constexpr int menu_key_pause_ms = 150;
// A framed area at least this tall is the main text, not the input line.
constexpr int min_text_frame_height = 150;

constexpr uint32_t following_outer = 0xFFFFFF, following_inner = 0x808080;
constexpr uint32_t held_outer = 0xFF0000, held_inner = 0xC00000;

} // namespace

simulator::simulator(const std::string& record, const std::vector<std::string>& extra, int port) {
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // The simulator's error output goes to a file beside the record so that events() can read it
    // back after the run.
    events_file = record + ".sim-events";
    int err = open(events_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<std::string> argv = {KESTREL_SIM_BINARY, "--port", std::to_string(port), "--record",
                                     record};
    argv.insert(argv.end(), extra.begin(), extra.end());
    pid = spawn(argv, environment_with({}), "", fds[1], err);
    // The parent closes its copy of the pipe's write end, so the read end sees end of file once
    // the child's copy closes instead of waiting out the whole timeout.
    close(fds[1]);
    if (err >= 0)
        close(err);
    std::string line;
    bool got = read_line(fds[0], simulator_start_timeout_ms, &line);
    close(fds[0]);
    if (got && line.rfind(listening_prefix, 0) == 0) {
        listening_port = atoi(line.c_str() + strlen(listening_prefix));
        ready = listening_port > 0;
    }
}

// Stops the simulator process when the object goes away, which is how a test cuts the connection
// mid-session.
simulator::~simulator() {
    stop_process(pid);
}

std::string simulator::events() const {
    return read_file(events_file);
}

// Splits on '\n' and returns only lines ended by a newline: "a\nb" gives {"a"}, so a last line
// still being written is not returned half-done.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Checks the condition before looking at the clock, so it runs at least once even with a zero
// timeout; between checks it sleeps 50 ms.
bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Returns the first line of the record starting with prefix, rereading the whole file on each
// poll; an empty string means none came within the timeout.
std::string wait_for_line(const std::string& record, const std::string& prefix, int timeout_ms) {
    std::string found;
    wait_until(
        [&] {
            for (const std::string& line : lines_of(read_file(record)))
                if (line.rfind(prefix, 0) == 0) {
                    found = line;
                    return true;
                }
            return false;
        },
        timeout_ms);
    return found;
}

x_keyboard::x_keyboard(const xvfb_server& x, const std::string& window_id)
    : env(environment_with({"DISPLAY=" + x.display_name()})), window(window_id) {}

// Runs xdotool on this display with a time limit; only an exit code of 0 counts as success, and
// code starts at -1 so a run that reports no code fails.
bool x_keyboard::xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    int code = -1;
    run_capture(argv, env, xdotool_timeout_ms, &code);
    return code == 0;
}

bool x_keyboard::focus() {
    return xdotool({"windowfocus", "--sync", window});
}

// An empty text succeeds without running xdotool; "--" keeps a text that starts with '-' from
// being read as an option.
bool x_keyboard::type(const std::string& text) {
    return text.empty() || xdotool({"type", "--delay", type_delay_ms, "--", text});
}

bool x_keyboard::key(const std::string& keys) {
    return xdotool({"key", "--", keys});
}
bool x_keyboard::key_down(const std::string& keys) {
    return xdotool({"keydown", "--", keys});
}
bool x_keyboard::key_up(const std::string& keys) {
    return xdotool({"keyup", "--", keys});
}

// Coordinates are relative to this object's window, not the screen; button 1 is clicked where the
// pointer lands.
bool x_keyboard::click(int x, int y) {
    return xdotool(
        {"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

// Moves the pointer to the screen's last pixel, for 1280 x 800 that is (1279, 799), away from the
// window's panels.
bool x_keyboard::park_pointer(int screen_width, int screen_height) {
    // No --sync, which would wait for a move that a pointer already there never makes.
    return xdotool(
        {"mousemove", std::to_string(screen_width - 1), std::to_string(screen_height - 1)});
}

// Parks the pointer, focuses the window, then presses Alt with the menu's letter; any failing step
// stops the rest.
bool x_keyboard::open_menu(const std::string& mnemonic) {
    return park_pointer() && focus() && key("alt+" + mnemonic);
}

// Opens the menu, then presses each key of the walk and finally Return, pausing before every key
// so that it reaches the submenu the key before opened.
bool x_keyboard::choose_menu_item(const std::string& mnemonic,
                                  const std::vector<std::string>& walk) {
    if (!open_menu(mnemonic))
        return false;
    // Each key waits for the menu the one before opened.
    for (const std::string& k : walk) {
        std::this_thread::sleep_for(std::chrono::milliseconds(menu_key_pause_ms));
        if (!key(k))
            return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(menu_key_pause_ms));
    return key("Return");
}

bool x_keyboard::choose_by_mnemonics(const std::string& menu, const std::string& item) {
    if (!open_menu(menu))
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(menu_key_pause_ms));
    return key(item);
}

// Clicks the middle of the dialog's button at this position, counted from the left; it keeps
// taking screenshots until more than position buttons are found, and fails if the dialog or the
// button never shows within the timeout.
bool answer_dialog(const xvfb_server& x, kestrel_run& k, const std::string& title, int position,
                   int timeout_ms) {
    window_info dialog = k.wait_for_window(title, timeout_ms);
    if (!dialog.found)
        return false;
    std::vector<rect> buttons;
    wait_until(
        [&] {
            buttons = dialog_buttons(grab_window(x.display_name(), dialog.id));
            return (int)buttons.size() > position;
        },
        timeout_ms);
    if ((int)buttons.size() <= position)
        return false;
    const rect& b = buttons[(size_t)position];
    x_keyboard mouse(x, dialog.id);
    return mouse.click(b.x + b.width / 2, b.y + b.height / 2);
}

// Closes the window and answers the logoff warning with its "Exit Program" button; false if either
// step fails.
bool close_and_exit_program(const xvfb_server& x, kestrel_run& k, const std::string& window_id) {
    return send_close_request(x.display_name(), window_id) &&
           answer_dialog(x, k, "Logoff Warning", logoff_warning_exit_program);
}

// Finds the dialog's buttons in a screenshot, left to right, from their darker frames; an empty
// result means no screenshot or no row of long frame runs in the lower half.
std::vector<rect> dialog_buttons(const screenshot& shot) {
    std::vector<rect> buttons;
    if (!shot.ok())
        return buttons;
    // The dialog's background is taken near the bottom left corner, where no button stands.
    const uint32_t background = shot.at(1, shot.height - 2);
    // A frame pixel is clearly darker than the dialog's background, and not as dark as text.
    const auto frame_pixel = [&](uint32_t p) {
        // Each channel must lie between button_frame_darkest and 16 below the background: for a
        // background channel of 0xD0 that is 0x90 to 0xC0.
        for (int shift = 0; shift <= 16; shift += 8) {
            const int c = (int)((p >> shift) & 0xFF), b = (int)((background >> shift) & 0xFF);
            if (c > b - button_frame_contrast || c < button_frame_darkest)
                return false;
        }
        return true;
    };
    // The lowest row holding long runs of frame pixels is the buttons' bottom edge; each run is
    // one button, whose top edge is the nearest such row above it.
    for (int y = shot.height - 1; y > shot.height / 2 && buttons.empty(); y--) {
        int start = -1;
        // x runs one past the last column so that a run reaching the right edge is still closed
        // and measured.
        for (int x = 0; x <= shot.width; x++) {
            const bool on = x < shot.width && frame_pixel(shot.at(x, y));
            if (on && start < 0)
                start = x;
            if (!on && start >= 0) {
                if (x - start >= min_button_width) {
                    const int mid = (start + x) / 2;
                    // The top edge search starts two rows above the bottom edge and climbs the
                    // run's middle column to the next frame pixel.
                    int top = y - 2;
                    while (top > 0 && !frame_pixel(shot.at(mid, top)))
                        top--;
                    buttons.push_back({start, top, x - start, y - top});
                }
                start = -1;
            }
        }
    }
    return buttons;
}

bool x_keyboard::send_line(const std::string& text) {
    return focus() && type(text) && key("Return");
}

// Copies the window's pixels as 0xRRGGBB; the window id is parsed with base 0, so "0x1a00007" and
// decimal both work, and a failure at any step leaves the screenshot without pixels.
screenshot grab_window(const std::string& display, const std::string& window_id) {
    screenshot shot;
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return shot;
    Window w = (Window)strtoul(window_id.c_str(), nullptr, 0);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(d, w, &attributes)) {
        XImage* image = XGetImage(d, w, 0, 0, (unsigned)attributes.width,
                                  (unsigned)attributes.height, AllPlanes, ZPixmap);
        if (image) {
            // Shift each mask down to eight bits, whatever the visual's layout.
            auto channel = [](unsigned long pixel, unsigned long mask) -> uint32_t {
                if (!mask)
                    return 0;
                int shift = 0;
                while (!(mask & 1)) {
                    mask >>= 1;
                    shift++;
                }
                unsigned long v = (pixel >> shift) & mask;
                return (uint32_t)(mask == 0xFF ? v : v * 255 / mask);
            };
            shot.width = attributes.width;
            shot.height = attributes.height;
            shot.pixels.resize((size_t)shot.width * (size_t)shot.height);
            for (int y = 0; y < shot.height; y++)
                for (int x = 0; x < shot.width; x++) {
                    unsigned long p = XGetPixel(image, x, y);
                    shot.pixels[(size_t)y * (size_t)shot.width + (size_t)x] =
                        channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 |
                        channel(p, image->blue_mask);
                }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(d);
    return shot;
}

// Returns the first row from the top whose rightmost pixel has every channel below 0x80, taken as
// where the client area begins; 0 if no such row.
int menu_bar_height(const screenshot& shot) {
    for (int y = 0; y < shot.height; y++) {
        const uint32_t p = shot.at(shot.width - 1, y);
        if (((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80)
            return y;
    }
    return 0;
}

// Drops the rows above that first dark row; an empty screenshot comes back when the input has none
// or no row is left.
screenshot below_menu_bar(const screenshot& shot) {
    const int top = menu_bar_height(shot);
    screenshot client;
    if (!shot.ok() || top >= shot.height)
        return client;
    client.width = shot.width;
    client.height = shot.height - top;
    client.pixels.assign(shot.pixels.begin() + (long)top * shot.width, shot.pixels.end());
    return client;
}

// Finds the tallest framed rectangle in either frame color pair and returns its outer edge, the
// text area two pixels inside, and which pair matched; a held frame replaces a following one only
// when taller.
text_frame find_text_frame(const screenshot& shot) {
    text_frame best;
    int best_height = 0;
    struct pair {
        frame_state state;
        uint32_t outer, inner;
    };
    const pair pairs[] = {{frame_state::following, following_outer, following_inner},
                          {frame_state::held, held_outer, held_inner}};
    // The left edge: an outer column with the inner one right of it, from the inner rectangle's
    // top row to its bottom row.
    for (const pair& p : pairs)
        for (int x = 0; x + 1 < shot.width; x++) {
            // run counts consecutive rows where column x is the outer color and column x+1 the
            // inner one; y goes one past the last row so the last run is closed too.
            int run = 0;
            for (int y = 0; y <= shot.height; y++) {
                if (y < shot.height && shot.at(x, y) == p.outer && shot.at(x + 1, y) == p.inner) {
                    run++;
                    continue;
                }
                // A finished run qualifies only if it is at least min_text_frame_height tall,
                // taller than the best so far, ends above the bottom row, and has the outer color
                // in the row just above it, the frame's top row.
                if (run > best_height && run >= min_text_frame_height && y - run - 1 >= 0 &&
                    y < shot.height && shot.at(x, y - run - 1) == p.outer) {
                    // The right edge is found by walking the top row rightward while it keeps the
                    // outer color.
                    int top = y - run - 1, right = x;
                    while (right + 1 < shot.width && shot.at(right + 1, top) == p.outer)
                        right++;
                    best_height = run;
                    best.state = p.state;
                    // The outer height adds the top and bottom frame rows to the run: x=10,
                    // top=20, right=509, run=300 gives outer {10,20,500,302} and text
                    // {12,22,496,298}.
                    best.outer = {x, top, right - x + 1, run + 2};
                    best.text = {x + 2, top + 2, right - x + 1 - 4, run - 2};
                }
                run = 0;
            }
        }
    return best;
}

bool is_greeting(const std::string& line) {
    return line.rfind("_Kestrel ", 0) == 0;
}

// The lines the program sent, leaving out the greeting, every line starting with "kxl" and
// "kxping", so tests see only what was typed or chosen.
std::vector<std::string> typed_lines(const std::string& record) {
    std::vector<std::string> typed;
    for (const std::string& line : lines_of(read_file(record)))
        if (!is_greeting(line) && line.rfind("kxl", 0) != 0 && line != "kxping")
            typed.push_back(line);
    return typed;
}

// Joins lines for test messages, writing bytes below 0x20 as \xNN, a tab as \x09, so control
// characters stay visible.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& line : lines) {
        for (char c : line) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", (unsigned char)c);
            s += (unsigned char)c < 0x20 ? std::string(hex) : std::string(1, c);
        }
        s += '\n';
    }
    return s;
}

// Writes the settings of a character named Tester into a fresh home; the ASSERTs return from this
// function only, so a caller continues unless it checks for a fatal failure.
void write_character(const std::string& home, const std::string& settings) {
    const std::string configs = home + "/.MireVale/char_configs";
    ASSERT_EQ(mkdir((home + "/.MireVale").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(configs.c_str(), 0700), 0);
    write_file(configs + "/Tester.cfg",
               "<single_config><name>Tester</name>" + settings + "</single_config>\n");
}

// True when every channel differs by at most tolerance in either direction; a tolerance of 0 means
// exact equality.
bool color_near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        int d = (int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

// The area must lie inside the screenshot; each pixel near the color adds one.
int count_color(const screenshot& shot, const rect& area, uint32_t color, int tolerance) {
    int n = 0;
    for (int y = area.y; y < area.y + area.height; y++)
        for (int x = area.x; x < area.x + area.width; x++)
            n += color_near(shot.at(x, y), color, tolerance);
    return n;
}

// Reports the first and last rows of the area holding the color, as screenshot rows rather than
// rows within the area; both stay -1 when no pixel matches.
void rows_with_color(const screenshot& shot, const rect& area, uint32_t color, int* first,
                     int* last) {
    *first = *last = -1;
    for (int y = area.y; y < area.y + area.height; y++)
        for (int x = area.x; x < area.x + area.width; x++)
            if (color_near(shot.at(x, y), color)) {
                if (*first < 0)
                    *first = y;
                *last = y;
                break;
            }
}

// Screenshots of different sizes never match; otherwise only the pixels inside the area are
// compared.
bool same_pixels(const screenshot& a, const screenshot& b, const rect& area) {
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = area.y; y < area.y + area.height; y++)
        for (int x = area.x; x < area.x + area.width; x++)
            if (a.at(x, y) != b.at(x, y))
                return false;
    return true;
}

} // namespace test_support

namespace test_support {

// Counts the windows on the display from xwininfo's tree: each line whose first non-space text is
// "0x" counts once; -1 when xwininfo fails.
int x_window_count(const std::string& display) {
    int code = -1;
    const std::string tree = run_capture({"xwininfo", "-root", "-tree"},
                                         environment_with({"DISPLAY=" + display}), 5000, &code);
    if (code != 0)
        return -1;
    // Every window is one line that starts with its id; the root's own lines name it otherwise.
    int n = 0;
    for (const std::string& line : lines_of(tree)) {
        const size_t at = line.find_first_not_of(' ');
        n += at != std::string::npos && line.compare(at, 2, "0x") == 0;
    }
    return n;
}

} // namespace test_support

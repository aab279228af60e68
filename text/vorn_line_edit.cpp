// The input line: keyboard dispatcher, histories, paste, password entry and wheel.
#include "text/vorn_line_edit.h"

#include "hud/fonts.h"
#include "hud/vorn_accessible.h"
#include "hud/vorn_font.h"
#include "text/ansi_display_core.h"
#include "text/clipboard.h"
#include "text/input_line_host.h"
#include "util/client_text.h"
#include "util/debug_log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// "c", "s" or nothing, "f" and two digits, and the terminator.
constexpr int function_key_command_size = 8;
// Steps of the Ctrl-Shift shortcuts that resize the channel window and the input line.
constexpr int channel_height_step = 5;
constexpr int input_height_step = 12;

bool setting_on(const input_line_host* host, setting s) {
    return host->setting_value(s) != 0;
}

// Number-pad keys that walk, with NumLock off and on.
struct walking_binding {
    int code;
    const char* command;
};

constexpr walking_binding walking_keys[] = {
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

// Keys that only change modifiers or lock states: pressing one alone is not typing, so it must
// not return a scrolled-back main window to the end (Ctrl-Up after Page Up would otherwise jump).
constexpr int modifier_keys[] = {
    WXK_SHIFT,        WXK_CONTROL,       WXK_ALT,          WXK_RAW_CONTROL,
    WXK_WINDOWS_LEFT, WXK_WINDOWS_RIGHT, WXK_WINDOWS_MENU, WXK_MENU,
    WXK_CAPITAL,      WXK_NUMLOCK,       WXK_SCROLL,
};

bool is_modifier(int code) {
    return std::find(std::begin(modifier_keys), std::end(modifier_keys), code) !=
           std::end(modifier_keys);
}

bool is_up(int code) {
    return code == WXK_UP || code == WXK_NUMPAD_UP;
}
bool is_down(int code) {
    return code == WXK_DOWN || code == WXK_NUMPAD_DOWN;
}
bool is_page_up(int code) {
    return code == WXK_PAGEUP || code == WXK_NUMPAD_PAGEUP;
}
bool is_page_down(int code) {
    return code == WXK_PAGEDOWN || code == WXK_NUMPAD_PAGEDOWN;
}
bool is_enter(int code) {
    return code == WXK_RETURN || code == WXK_NUMPAD_ENTER;
}

// The toolkit reports letters in upper case, but a synthetic or remapped event may not.
int fold_letter(int code) {
    return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
}

std::string to_utf8(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

// Stored lines are UTF-8; a line handed in as 8-bit client text shows byte for byte.
wxString from_stored(const std::string& text) {
    wxString shown = wxString::FromUTF8(text.data(), text.size());
    if (shown.empty() && !text.empty())
        shown = wxString(text.data(), wxConvISO8859_1, text.size());
    return shown;
}

std::string client_text_of(const std::string& utf8) {
    std::string out;
    utf8_to_client_text(utf8.data(), utf8.size(), out);
    return out;
}

} // namespace

// ------------------------------------------------------------------------------- vorn_line_edit

vorn_line_edit::vorn_line_edit(wxWindow* parent, const wxString& owner_name, input_line_host* host)
    // No scroll bar: the line is a few pixels high, too small for one; the view still follows
    // the caret through a long multi-line input.
    : wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxTE_MULTILINE | wxTE_RICH | wxBORDER_NONE | wxTE_PROCESS_ENTER | wxTE_NOHIDESEL |
                     wxTE_NO_VSCROLL,
                 wxDefaultValidator, owner_name + " input window"),
      host(host) {
    refresh_font();
    Bind(wxEVT_KEY_DOWN, &vorn_line_edit::key_down, this);
    Bind(wxEVT_KEY_UP, &vorn_line_edit::key_up, this);
    Bind(wxEVT_MOUSEWHEEL, &vorn_line_edit::on_wheel, this);
    Bind(wxEVT_TEXT_PASTE, &vorn_line_edit::on_paste, this);
    Bind(wxEVT_KILL_FOCUS, &vorn_line_edit::on_kill_focus, this);
}

void vorn_line_edit::select_history_set(int k) {
    commands.select_history_set(k);
}

void vorn_line_edit::apply_style(const wxColour& foreground) {
    SetBackgroundColour(*wxBLACK);
    SetForegroundColour(foreground);
    if (text_font)
        SetDefaultStyle(wxTextAttr(foreground, *wxBLACK, *text_font));
    else
        SetDefaultStyle(wxTextAttr(foreground, *wxBLACK));
}

// Styles are reset after every history step and submission; while a password is being typed
// they must stay black on black, or the next attempt would show in clear.
void vorn_line_edit::reset_style() {
    apply_style(commands.hidden_mode() ? *wxBLACK : *wxWHITE);
}

void vorn_line_edit::set_hidden_mode() {
    commands.set_hidden_mode();
    apply_style(*wxBLACK);
    accessible_input_hidden(this, true);
}

void vorn_line_edit::set_normal_mode() {
    commands.set_normal_mode();
    reset_style();
    accessible_input_hidden(this, false);
}

void vorn_line_edit::refresh_font() {
    // Every login refreshes the fonts, and a server may send hundreds of logins at once; even an
    // unchanged font costs the toolkit a text measurement to compare.
    const uint64_t generation = text_font ? text_font->glyphs().generation() : 0;
    if (shown_font.set && shown_font.font == text_font && shown_font.generation == generation)
        return;
    reset_style();
    if (text_font)
        SetFont(*text_font);
    reset_style();
    shown_font = {true, text_font, generation};
}

void vorn_line_edit::show_history() {
    host->begin_client_message();
    host->write_main_text(client_text_of(commands.history_listing_text()).c_str());
}

void vorn_line_edit::history_store(const std::string& text) {
    commands.history_store(text);
}

void vorn_line_edit::manual_clipboard_paste() {
    vorn_log_if(log_warnings, "vorn_line_edit::manual_clipboard_paste()\n");
    const wxString pasted = get_clipboard_data();
    if (pasted.empty())
        return;
    long from = 0, to = 0;
    GetSelection(&from, &to);
    if (from == to)
        WriteText(pasted);
    else
        Replace(from, to, pasted);
}

void vorn_line_edit::on_paste(wxClipboardTextEvent&) {
    // Not skipped: the control's own paste (from the other clipboard) must not run as well.
    vorn_log_if(log_warnings, "vorn_line_edit::pasteEvent()\n");
    manual_clipboard_paste();
}

void vorn_line_edit::on_kill_focus(wxFocusEvent& event) {
    // The key-up of a key still down goes to another window; it must not keep the next press of
    // that key from counting.
    key_held = 0;
    event.Skip();
}

// ---------------------------------------------------------------------------------- helpers

ansi_display_core* vorn_line_edit::main_display() const {
    return host->main_display();
}

bool vorn_line_edit::main_held() const {
    ansi_display_core* main = main_display();
    return main && !main->is_following();
}

void vorn_line_edit::follow_main_if_held() {
    if (ansi_display_core* main = main_display())
        main->follow_if_held();
}

std::string vorn_line_edit::current_text() const {
    return to_utf8(GetValue());
}

bool vorn_line_edit::caret_at_end() const {
    return GetInsertionPoint() == GetLastPosition();
}

bool vorn_line_edit::whole_line_selected() const {
    long from = 0, to = 0;
    GetSelection(&from, &to);
    return from == 0 && to > 0 && to == GetLastPosition();
}

void vorn_line_edit::empty_line() {
    ChangeValue(wxEmptyString);
}

void vorn_line_edit::show_text(const std::string& text) {
    reset_style();
    ChangeValue(from_stored(text));
    SetInsertionPointEnd();
    reset_style();
}

void vorn_line_edit::send_break() {
    host->send_to_server("\x03");
    follow_main_if_held();
}

void vorn_line_edit::send_abort() {
    host->send_to_server("\x1A");
    follow_main_if_held();
}

// Ctrl-C: copy the line's selection; else empty the line and drop the main text's selection, or
// when there is none, send break.
void vorn_line_edit::copy_or_break() {
    long from = 0, to = 0;
    GetSelection(&from, &to);
    if (from != to) {
        set_clipboard_data(client_text_of(to_utf8(GetRange(from, to))));
        const long caret = GetInsertionPoint();
        SetSelection(caret, caret);
        return;
    }
    empty_line();
    if (host->main_has_selection())
        host->main_drop_selection();
    else
        send_break();
}

// --------------------------------------------------------------------------------- dispatcher

void vorn_line_edit::key_up(wxKeyEvent& event) {
    // Only the key pressed last auto-repeats; releasing an earlier one (rolling from one walking
    // key to the next) must not let the held key's repeats count as new presses.
    if (event.GetKeyCode() == last_key)
        key_held = 0;
    event.Skip();
}

void vorn_line_edit::key_down(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    const bool ctrl = event.ControlDown();
    const bool shift = event.ShiftDown();
    // An auto-repeat is the same key again with no key-up in between; a different key pressed
    // while another is still down is a new press.
    const bool repeat = key_held && code == last_key;
    const bool ctrl_before = last_ctrl != 0;
    key_held = 1;
    last_key = code;
    last_ctrl = ctrl ? 1 : 0;

    if (host->speech_key(code, ctrl, event.AltDown(), shift))
        return;
    if (walking_key(code, ctrl, shift, repeat))
        return;
    if (whole_line_selected_key(code, ctrl, shift))
        return;
    if (ctrl) {
        // Ctrl combinations act once per press; Ctrl-Backspace keeps deleting words.
        if (repeat && ctrl_before && code != WXK_BACK)
            return;
        if (ctrl_key(code, shift))
            return;
    }
    general_key(event, code);
}

bool vorn_line_edit::walking_key(int code, bool ctrl, bool shift, bool repeat) {
    if (ctrl || shift || !setting_on(host, setting::keypad_walking))
        return false;
    for (const walking_binding& key : walking_keys) {
        if (key.code != code)
            continue;
        // A held key walks once.
        if (!repeat) {
            follow_main_if_held();
            host->process_command(key.command, true);
        }
        return true;
    }
    return false;
}

bool vorn_line_edit::whole_line_selected_key(int code, bool ctrl, bool shift) {
    if (!whole_line_selected())
        return false;
    if ((code == WXK_HOME || code == WXK_LEFT || code == WXK_NUMPAD_HOME) &&
        setting_on(host, setting::cmd_pushthrough)) {
        SetSelection(0, 0);
        SetInsertionPoint(0);
        return true;
    }
    if (is_up(code) && !ctrl && !shift) {
        SetInsertionPointEnd();
        SetSelection(GetLastPosition(), GetLastPosition());
        if (!is_visible_mode())
            return true;
        // The selected line is normally the command just submitted (it stays selected after
        // Enter): the first step would only show it again, so take a second.
        const std::string line = current_text();
        const std::optional<std::string> first = commands.history_up(line);
        if (!first)
            return true;
        show_text(*first);
        if (*first == line) {
            if (const std::optional<std::string> second = commands.history_up(*first))
                show_text(*second);
        }
        return true;
    }
    return false;
}

bool vorn_line_edit::ctrl_key(int code, bool shift) {
    struct ctrl_binding {
        int keys[3];    // the key codes of one key (0 ends the list early)
        action plain;   // without Shift
        action shifted; // with Shift; null: the same as plain
    };
    static const ctrl_binding bindings[] = {
        {{'+', '=', WXK_NUMPAD_ADD},
         // The font step returns the main window to the end itself.
         [](vorn_line_edit& e) { e.host->change_text_font_size(1); },
         [](vorn_line_edit& e) { e.host->change_channel_height(channel_height_step); }},
        {{'-', '_', WXK_NUMPAD_SUBTRACT},
         [](vorn_line_edit& e) { e.host->change_text_font_size(-1); },
         [](vorn_line_edit& e) { e.host->change_channel_height(-channel_height_step); }},
        {{'C'}, [](vorn_line_edit& e) { e.copy_or_break(); }, nullptr},
        {{'D'},
         [](vorn_line_edit& e) {
             e.empty_line();
             e.send_break();
         },
         nullptr},
        {{'F'}, [](vorn_line_edit& e) { e.host->open_scrollback_search(); }, nullptr},
        {{'K'}, [](vorn_line_edit& e) { e.empty_line(); }, nullptr},
        {{'M'}, [](vorn_line_edit& e) { e.host->toggle_automap(); }, nullptr},
        {{'P'}, [](vorn_line_edit& e) { e.host->toggle_hp_bar(); }, nullptr},
        {{'Q'},
         [](vorn_line_edit& e) {
             if (e.main_held())
                 e.main_display()->follow();
             else if (e.host->channel_held())
                 e.host->channel_follow();
         },
         nullptr},
        {{'S', 'Z'},
         [](vorn_line_edit& e) {
             if (ansi_display_core* main = e.main_display())
                 main->hold_if_following();
         },
         nullptr},
        {{'V'}, [](vorn_line_edit& e) { e.manual_clipboard_paste(); }, nullptr},
        {{'[', '{'},
         [](vorn_line_edit& e) { e.host->change_automap_size(-1); },
         [](vorn_line_edit& e) { e.host->change_input_height(-input_height_step); }},
        {{'\\', '|'},
         [](vorn_line_edit& e) {
             e.empty_line();
             e.send_abort();
         },
         nullptr},
        {{']', '}'},
         [](vorn_line_edit& e) { e.host->change_automap_size(1); },
         [](vorn_line_edit& e) { e.host->change_input_height(input_height_step); }},
    };
    // Ctrl-Shift and a digit: the feature switches ("6" and "0" have none).
    static const action shifted_digits[10] = {
        nullptr,
        [](vorn_line_edit& e) { e.host->toggle_automap(); },
        [](vorn_line_edit& e) { e.host->toggle_preference(setting::group_status_display); },
        [](vorn_line_edit& e) { e.host->toggle_hp_bar(); },
        [](vorn_line_edit& e) { e.host->toggle_preference(setting::enemy_hpbar_enable); },
        [](vorn_line_edit& e) { e.host->toggle_preference(setting::exp_display); },
        nullptr,
        [](vorn_line_edit& e) { e.host->toggle_preference(setting::fkey_button_display); },
        [](vorn_line_edit& e) { e.host->toggle_preference(setting::popup_display); },
        [](vorn_line_edit& e) { e.host->toggle_preference(setting::mw_scrollbar_enable); },
    };

    code = fold_letter(code);
    if (code >= '0' && code <= '9') {
        const int digit = code - '0';
        if (shift) {
            if (shifted_digits[digit])
                shifted_digits[digit](*this);
        } else if (host->character_logged_in()) {
            host->popup_quick_toggle(digit == 0 ? 10 : digit);
        }
        return true;
    }
    for (const ctrl_binding& b : bindings) {
        if (std::find(std::begin(b.keys), std::end(b.keys), code) == std::end(b.keys))
            continue;
        (shift && b.shifted ? b.shifted : b.plain)(*this);
        return true;
    }
    return false;
}

void vorn_line_edit::general_key(wxKeyEvent& event, int code) {
    const bool ctrl = event.ControlDown();
    if (is_enter(code)) {
        if (ctrl) {
            // Ctrl-Enter starts another line of the same input.
            WriteText("\n");
            return;
        }
        follow_main_if_held();
        submit_line();
        return;
    }
    if (code == WXK_ESCAPE) {
        if (main_held()) {
            main_display()->follow();
        } else if (host->channel_held()) {
            host->channel_follow();
        } else {
            empty_line();
            host->main_drop_selection();
            host->channel_drop_selection();
        }
        return;
    }
    ansi_display_core* main = main_display();
    const bool page_up = is_page_up(code) || (is_up(code) && ctrl);
    const bool page_down = is_page_down(code) || (is_down(code) && ctrl);
    if (page_up || page_down) {
        if (main) {
            main->hold_if_following();
            if (page_up)
                main->half_page_up();
            else
                main->half_page_down();
        }
        return;
    }
    if (is_up(code)) {
        up_key();
        return;
    }
    if (is_down(code)) {
        down_key();
        return;
    }
    if (function_key(code, event))
        return;
    if (!is_modifier(code) && main_held() && !setting_on(host, setting::locking_scrollback_enable))
        main->follow();
    event.Skip();
}

bool vorn_line_edit::function_key(int code, const wxKeyEvent& event) {
    if (code < WXK_F1 || code > WXK_F12 || !host->character_logged_in())
        return false;
    const char* prefix = "";
    if (event.ControlDown() || event.MetaDown())
        prefix = "c";
    else if (event.AltDown())
        return false;
    else if (event.ShiftDown())
        prefix = "s";
    char command[function_key_command_size];
    std::snprintf(command, sizeof command, "%sf%02d", prefix, code - WXK_F1 + 1);
    host->process_command(command, false);
    follow_main_if_held();
    return true;
}

void vorn_line_edit::up_key() {
    if (!caret_at_end()) {
        // Within a multi-line input: to the end of the line above, or the start.
        const wxString text = GetValue();
        const long caret = std::min<long>(GetInsertionPoint(), (long)text.length());
        const size_t found = caret > 0 ? text.rfind('\n', (size_t)caret - 1) : wxString::npos;
        SetInsertionPoint(found == wxString::npos ? 0 : (long)found);
        return;
    }
    // Password entry has no history: browsing would park the typed password in it.
    if (!is_visible_mode())
        return;
    if (const std::optional<std::string> shown = commands.history_up(current_text()))
        show_text(*shown);
}

void vorn_line_edit::down_key() {
    if (!caret_at_end()) {
        // Within a multi-line input: to the end of the line below, or the end. The search starts
        // after the caret, so a caret just before a line break moves on instead of staying put.
        const wxString text = GetValue();
        const size_t found = text.find('\n', (size_t)GetInsertionPoint() + 1);
        SetInsertionPoint(found == wxString::npos ? GetLastPosition() : (long)found);
        return;
    }
    if (!is_visible_mode())
        return;
    if (const std::optional<std::string> shown = commands.history_down(current_text()))
        show_text(*shown);
}

void vorn_line_edit::submit_line() {
    wxString typed = GetValue();
    if (typed.length() > (size_t)max_submit_chars)
        typed.Truncate(max_submit_chars);
    const std::string stored = to_utf8(typed);
    std::string line = client_text_of(stored);
    if (line.size() > (size_t)max_submit_chars)
        line.resize(max_submit_chars);

    // A password never stays in the line: it would show in clear once the mode returns to
    // normal, and a second Enter would send, store and echo it.
    if (is_visible_mode() && host->character_logged_in() &&
        setting_on(host, setting::cmd_pushthrough))
        SelectAll();
    else
        empty_line();
    if (!stored.empty())
        history_store(stored);
    host->process_command(line.c_str(), true);
    reset_style();
}

void vorn_line_edit::on_wheel(wxMouseEvent& event) {
    const int delta = std::max(1, event.GetWheelDelta());
    const int rotation = event.GetWheelRotation();
    // A turn the other way starts counting afresh, so it never has to undo the rest of the last.
    if ((rotation > 0 && wheel_total < 0) || (rotation < 0 && wheel_total > 0))
        wheel_total = 0;
    wheel_total += rotation;
    // Whole notches scroll; the rest of a fine-grained device's rotation waits for more.
    const int notches = wheel_total / delta;
    wheel_total -= notches * delta;
    ansi_display_core* main = main_display();
    if (notches == 0 || !main)
        return;
    main->hold_if_following();
    for (int i = 0; i < std::abs(notches); i++) {
        if (notches > 0)
            main->scroll_up(wheel_scroll_lines);
        else
            main->scroll_down(wheel_scroll_lines);
    }
}

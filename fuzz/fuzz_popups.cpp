// libFuzzer target: pop-up window definitions (the "window_create" payload) into the lists, with
// the sizes, places, bar slots and menu labels worked out from what was parsed. The input is a
// run of definitions separated by NUL bytes; the first bytes of each choose the font's cell.
#include "panels/popups/popup_model.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Aborts on a failed check, so the fuzzer reports the input that broke a rule.
void require(bool ok) {
    if (!ok)
        abort();
}

// Every size, place and saved size below must fit inside this screen.
constexpr int screen_w = 1920, screen_h = 1080;

// The menu label may grow by exactly one byte per '&' in the name, and none of its bytes may be a
// control byte or DEL.
void check_label(const std::string& name) {
    const std::string label = popup_menu_label(name);
    size_t ampersands = 0;
    for (char c : name)
        ampersands += c == '&';
    require(label.size() == name.size() + ampersands);
    for (char c : label) {
        const unsigned char u = (unsigned char)c;
        require(u >= 0x20 && u != 0x7f);
    }
}

// Checks the parsed fields against their limits, then feeds the sizing helpers values that are
// often absurd.
void check_definition(const popup_definition& d, int cw, int ch) {
    require(!d.name.empty() && d.name.size() <= popup_max_name);
    require(d.title.size() <= popup_max_line);
    require(d.command.size() <= popup_max_command);
    require(d.name.find('\n') == std::string::npos && d.command.find('\n') == std::string::npos);
    require(d.columns >= 0 && d.columns <= popup_max_cells);
    require(d.rows >= 0 && d.rows <= popup_max_cells);
    // The cell size can be negative or huge (see the loop), yet the client size must still be at
    // least 1 pixel and fit the screen.
    const popup_size s = popup_text_client_size(d.columns, d.rows, cw, ch, screen_w, screen_h);
    require(s.width >= 1 && s.width <= screen_w && s.height >= 1 && s.height <= screen_h);
    popup_geometry g;
    // Mixing columns and rows makes zero and negative sizes common: 0 columns and 5 rows give
    // width -5 and height 65.
    g.width = d.columns * 7 - d.rows;
    g.height = d.rows * 13 - d.columns;
    popup_size saved;
    // The saved size may be refused, but an accepted one must fit the screen.
    if (popup_saved_size(g, screen_w, screen_h, &saved))
        require(saved.width >= 1 && saved.width <= screen_w && saved.height >= 1 &&
                saved.height <= screen_h);
    const popup_position p =
        popup_open_position(popup_coordinate(g.width - 40000), popup_coordinate(g.height), s.width,
                            s.height, screen_w, screen_h);
    // An x far off the screen must either be kept exactly or be reported as reset to
    // popup_default_position.
    require(p.x_reset ? p.x == popup_default_position : p.x == popup_coordinate(g.width - 40000));
    check_label(d.name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    popup_lists lists;
    size_t at = 0;
    int key = 0;
    while (at < size) {
        // With no NUL left, the rest of the input is the last definition, and the extra 1 added to
        // at ends the loop.
        const uint8_t* end = (const uint8_t*)memchr(data + at, 0, size - at);
        const size_t length = end ? (size_t)(end - (data + at)) : size - at;
        const std::string text((const char*)data + at, length);
        at += length + 1;
        // The first byte is read as signed and multiplied, so 0xFF gives -1000 and 0x7F gives
        // 127000; a missing byte gives the default 8 by 16 cell.
        const int cw = text.empty() ? 8 : (int)(signed char)text[0] * 1000;
        const int ch = text.size() < 2 ? 16 : (int)(signed char)text[1] * 70000;

        popup_definition d;
        const popup_parse_status status = parse_popup_definition(text.c_str(), &d);
        if (status != popup_parse_status::ok) {
            require(popup_parse_message(status)[0] != 0);
            continue;
        }
        check_definition(d, cw, ch);
        const int before = lists.size();
        const bool known = lists.find(d.name) != nullptr;
        const popup_lists::add_result r = lists.add(d.name, d.menu_only, key++);
        // A duplicate is reported exactly when the name was already listed, and only an added name
        // raises the size.
        require(r == popup_lists::add_result::duplicate ? known : !known);
        require(lists.size() == before + (r == popup_lists::add_result::added ? 1 : 0));
        require(lists.size() <= popup_max_windows);
        require(lists.menu_items() <= popup_menu_slots);
        const popup_lists::entry* e = lists.find(d.name);
        // A full list stores nothing; any other result leaves the name findable.
        require(r == popup_lists::add_result::full ? e == nullptr : e != nullptr);
        if (e && e->menu_id)
            require(lists.find_menu_id(e->menu_id) == e);
    }
    // The hot keys walk every pop-up once, bar list first.
    const int n = lists.size();
    // nth counts from 1: bar entries come first, then menu-only ones.
    for (int k = 1; k <= n; k++) {
        const popup_lists::entry* e = lists.nth(k);
        require(e != nullptr);
        require(e->menu_only == (k > (int)lists.bar().size()));
        const popup_rect slot = popup_bar_slot(0, 0, 46, k - 1);
        // Bar slots are 39 wide at a 43-pixel pitch, so the third slot (k = 3) starts at x = 90.
        require(slot.w == 39 && slot.x == 4 + (k - 1) * 43);
    }
    require(lists.nth(n + 1) == nullptr && lists.nth(0) == nullptr);
    return 0;
}

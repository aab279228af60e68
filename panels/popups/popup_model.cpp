// popup_model: window definitions, the two lists, sizes and places of pop-up windows, menu labels.
#include "panels/popups/popup_model.h"

#include "util/args.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// One line of p: up to its line feed, at most popup_max_line characters kept. True when a line
// feed ended it (p then points after it); false at the end of the data.
bool read_line(const char*& p, std::string* out) {
    // Without a line feed the line runs to the terminating NUL, which ends the data.
    const char* lf = strchr(p, '\n');
    const size_t length = lf ? (size_t)(lf - p) : strlen(p);
    // Only the kept part is cut to popup_max_line, while p still moves past the whole line, so the
    // next read starts after this line's line feed and not inside its cut-off tail.
    out->assign(p, std::min(length, popup_max_line));
    p += length;
    // With no line feed, p is left on the NUL, so any later read yields an empty line and false.
    if (!lf)
        return false;
    p++;
    return true;
}

// A decimal number as strtol reads it (0 when there is none), brought into 0..popup_max_cells
// before it is narrowed: below 1 the window takes one cell anyway.
int read_cells(const char* text) {
    // A null text reads as 0. For example "80" gives 80, "-5" gives 0 and "999999" gives 100000.
    const long n = text ? strtol(text, nullptr, 10) : 0;
    // The clamp is done in long before the cast to int, so a huge number cannot wrap into a
    // negative int.
    return (int)std::max(0L, std::min(n, popup_max_cells));
}

// high is first raised to low, so a screen size of 0 or less still yields low: clamp_to(5000, 1,
// 1920) is 1920, and clamp_to(5000, 1, 0) is 1.
int clamp_to(int64_t value, int low, int high) {
    return (int)std::max<int64_t>(low, std::min<int64_t>(value, std::max(low, high)));
}

} // namespace

popup_parse_status parse_popup_definition(const char* data, popup_definition* out) {
    const char* p = data ? data : "";
    popup_definition d;
    std::string size, flags;
    if (!read_line(p, &d.name) || d.name.empty())
        return popup_parse_status::no_name;
    if (d.name.size() > popup_max_name)
        d.name.resize(popup_max_name);
    if (!read_line(p, &d.title))
        return popup_parse_status::no_title;
    if (!read_line(p, &size))
        return popup_parse_status::no_size;
    if (!read_line(p, &d.command))
        return popup_parse_status::no_command;
    if (d.command.size() > popup_max_command)
        d.command.resize(popup_max_command);
    // The flags line is optional and its result is ignored, so a definition whose last line has no
    // line feed still parses.
    read_line(p, &flags);

    d.columns = read_cells(size.c_str());
    // The second word of the size line gives the rows: "80 24" gives 80 columns and 24 rows.
    d.rows = read_cells(next_arg(size.c_str()));
    const char* w = flags.c_str();
    // Leading blanks are skipped so the first flag word is compared from its start.
    while (*w == ' ' || *w == '\t')
        w++;
    // Unknown words are passed over, and a repeated flag only sets the same field again.
    for (; w && *w; w = next_arg(w)) {
        if (arg_equal(w, "noscroll"))
            d.no_scroll = true;
        else if (arg_equal(w, "nowrap"))
            d.no_wrap = true;
        else if (arg_equal(w, "menuonly"))
            d.menu_only = true;
    }
    // A null out only checks the data.
    if (out)
        *out = std::move(d);
    return popup_parse_status::ok;
}

const char* popup_parse_message(popup_parse_status status) {
    switch (status) {
    case popup_parse_status::no_name:
        return "Error in vorn_popup_manager::create_window(), no name.\n";
    case popup_parse_status::no_title:
        return "Error in vorn_popup_manager::create_window(), no title.\n";
    case popup_parse_status::no_size:
        return "Error in vorn_popup_manager::create_window(), no size.\n";
    case popup_parse_status::no_command:
        return "Error in vorn_popup_manager::create_window(), no command.\n";
    case popup_parse_status::ok:
        break;
    }
    // ok has no message and gives the empty string.
    return "";
}

popup_size popup_text_client_size(long columns, long rows, int cw, int ch, int screen_w,
                                  int screen_h) {
    // Columns and rows are brought into 1..popup_max_cells, so 0 or a negative count still takes
    // one cell.
    const int64_t c = std::max<int64_t>(1, std::min<int64_t>(columns, popup_max_cells));
    const int64_t r = std::max<int64_t>(1, std::min<int64_t>(rows, popup_max_cells));
    const int64_t w = c * std::max(cw, 0);
    // With 80 x 24 cells of 8 x 16 pixels, w is 640 and h is 24*16 + 16/2 = 392. A negative cell
    // size counts as 0, and clamp_to then raises the result to 1.
    const int64_t h = r * std::max(ch, 0) + std::max(ch, 0) / 2;
    return {clamp_to(w, 1, screen_w), clamp_to(h, 1, screen_h)};
}

bool popup_saved_size(const popup_geometry& record, int screen_w, int screen_h, popup_size* out) {
    // A width of 0 or less means the record holds no size. The height is not checked here, but
    // clamp_to makes it at least 1.
    if (record.width <= 0)
        return false;
    if (out)
        *out = {clamp_to(record.width, 1, screen_w), clamp_to(record.height, 1, screen_h)};
    return true;
}

popup_position popup_open_position(int px, int py, int w, int h, int display_w, int display_h) {
    (void)h;
    popup_position p{px, py, false, false};
    // In 64 bits: positions and sizes come from the window system and the saved file.
    const int64_t half = (int64_t)w / 2;
    if ((int64_t)px <= -half || (int64_t)px >= (int64_t)display_w - half) {
        p.x = popup_default_position;
        p.x_reset = true;
    }
    // On a 1080-high display, any negative py, or py of 1060 or more, is reset.
    if (py < 0 || (int64_t)py >= (int64_t)display_h - popup_bottom_margin) {
        p.y = popup_default_position;
        p.y_reset = true;
    }
    return p;
}

popup_rect popup_bar_slot(int x, int y, int h, int i) {
    // The button side is h - 7 from h = 8 upwards, else 1. With h = 27, d is 20 and buttons 0, 1
    // and 2 start at x+4, x+28 and x+52, each 20 square at y+4.
    const int d = h < 8 ? 1 : h - 7;
    // x is summed in 64 bits and clamped to the int range, so a large index or x cannot overflow.
    return {clamp_to((int64_t)x + 4 + (int64_t)i * (d + 4), INT32_MIN, INT32_MAX), y + 4, d, d};
}

std::string popup_menu_label(const std::string& name) {
    std::string label;
    label.reserve(name.size() + 8);
    for (char c : name) {
        // Taken unsigned so that bytes from 0x80 up, which are negative as char, are kept as they
        // are.
        const unsigned char u = (unsigned char)c;
        if (c == '&')
            label += "&&";
        else if (u < 0x20 || u == 0x7f)
            label += '?';
        else
            label += c;
    }
    return label;
}

// ---------------------------------------------------------------- the lists

popup_lists::add_result popup_lists::add(const std::string& name, bool menu_only, int key) {
    // Both lists are searched, so a name can be in only one of them.
    if (find(name))
        return add_result::duplicate;
    if (size() >= popup_max_windows)
        return add_result::full;
    entry e;
    e.name = name;
    e.menu_only = menu_only;
    e.key = key;
    // Menu ids are handed out in the order pop-ups are added. The 17th pop-up and any after it get
    // id 0, and ids are not handed out again until clear.
    if (menu_count < popup_menu_slots)
        e.menu_id = popup_menu_first_id + menu_count++;
    std::vector<entry>& list = menu_only ? menu_list : bar_list;
    // Inserting at the front keeps each list newest first, which nth and the bar slots (slot 0 for
    // the newest) rely on.
    list.insert(list.begin(), std::move(e));
    return add_result::added;
}

const popup_lists::entry* popup_lists::find(const std::string& name) const {
    for (const std::vector<entry>* list : {&bar_list, &menu_list})
        for (const entry& e : *list)
            if (e.name == name)
                return &e;
    return nullptr;
}

const popup_lists::entry* popup_lists::find_menu_id(int id) const {
    // 0 marks an entry without a menu item, so it must never match one.
    if (id <= 0)
        return nullptr;
    for (const std::vector<entry>* list : {&bar_list, &menu_list})
        for (const entry& e : *list)
            if (e.menu_id == id)
                return &e;
    return nullptr;
}

const popup_lists::entry* popup_lists::nth(int k) const {
    if (k <= 0)
        return nullptr;
    // With 3 bar entries and 2 menu-only entries, k = 1..3 gives bar entries, k = 4 gives
    // menu_list[0] and k = 6 gives null. The bar test comes first, so the subtraction below cannot
    // underflow.
    const size_t i = (size_t)(k - 1);
    if (i < bar_list.size())
        return &bar_list[i];
    if (i - bar_list.size() < menu_list.size())
        return &menu_list[i - bar_list.size()];
    return nullptr;
}

std::vector<const popup_lists::entry*> popup_lists::all() const {
    std::vector<const entry*> out;
    out.reserve(bar_list.size() + menu_list.size());
    for (const entry& e : bar_list)
        out.push_back(&e);
    for (const entry& e : menu_list)
        out.push_back(&e);
    return out;
}

void popup_lists::clear() {
    bar_list.clear();
    menu_list.clear();
    // Once the count is back at 0, ids from popup_menu_first_id are handed out again.
    menu_count = 0;
}

int popup_coordinate(int value) {
    // For example 40000 becomes 30000 and -40000 becomes -30000.
    return std::max(-popup_max_coordinate, std::min(value, popup_max_coordinate));
}

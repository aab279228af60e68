// The button groups' state: labels, commands, lights, the tags that set them, their places and
// what a click sends.
#include "panels/buttons/button_model.h"

#include "util/debug_log.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Takes at most limit characters; strnlen stops at limit, so text past it is never read. A null
// text gives an empty string.
std::string cut(const char* text, size_t limit) {
    if (!text)
        return std::string();
    return std::string(text, strnlen(text, limit));
}

// Falls back to a zero-initialised theme when there is no current one; the static keeps the
// returned reference valid after the call.
const button_theme& theme() {
    static const button_theme none = {};
    const button_theme* t = current_button_theme();
    return t ? *t : none;
}

} // namespace

// ---------------------------------------------------------------- command button

void command_button_model::set_label(const char* text) {
    // The text is cut before the comparison, so the same label, or one that differs only past
    // max_text, leaves the faces and the callback alone.
    std::string next = cut(text, max_text);
    if (next == label)
        return;
    label = std::move(next);
    faces_stale = true;
    touch();
}

void command_button_model::set_lit(bool on) {
    if (on == lit)
        return;
    lit = on;
    faces_stale = true;
    touch();
}

// Notifies only when the state or hover changed. set_enabled also clears hover, so enabling an
// already enabled, hovered button still notifies.
void command_button_model::set_enabled(bool on) {
    const int before = state.image_state;
    const bool hovered = state.hover;
    state.set_enabled(on);
    if (state.image_state != before || state.hover != hovered)
        touch();
}

// Only the label and the enabled state notify; the command and origin are stored without a
// callback because no face shows them.
void command_button_model::set_button(const char* new_label, const char* new_command, bool on,
                                      command_origin from) {
    set_label(new_label);
    command = cut(new_command, max_text);
    origin = from;
    set_enabled(on);
}

const button_faces& command_button_model::faces_for(int width, int height, int scale) {
    // The faces are rebuilt when marked stale or asked for at another size or scale. The theme is
    // read at each build, and builds counts the builds for face_builds.
    if (faces_stale || faces.width != width || faces.height != height || faces.scale != scale) {
        build_button_faces(faces, width, height, theme(), *font, label.c_str(), lit, state.toggle,
                           scale);
        faces_stale = false;
        builds++;
    }
    return faces;
}

// ---------------------------------------------------------------- function key

fkey_button_model::fkey_button_model(int number, const glyph_table& panel, const glyph_table& small)
    : panel(&panel), small(&small), key_number(number) {
    // Number 3 gives the identifier "f03" and the key label "F3"; each buffer holds 8 bytes.
    snprintf(identifier, sizeof identifier, "f%02d", number);
    snprintf(key_label, sizeof key_label, "F%d", number);
    // Starts with an empty, inactive caption. changed is still empty here, so nothing is notified.
    set_fkey(nullptr, false);
}

// Always notifies and forces a new split, even when the text and the active state are unchanged.
void fkey_button_model::set_fkey(const char* text, bool on) {
    caption = cut(text, max_caption);
    active = on;
    split_width = -1; // split again at the next size
    faces_stale = true;
    if (changed)
        changed();
}

void fkey_button_model::set_active(bool on) {
    if (on == active)
        return;
    active = on;
    faces_stale = true;
    if (changed)
        changed();
}

const button_faces& fkey_button_model::faces_for(int width, int height, int scale) {
    // The caption is split again only when the width changes, or after set_fkey or render_faces
    // reset split_width to -1. A new split forces a face rebuild; a change of height or scale
    // alone rebuilds the faces with the old split.
    if (split_width != width) {
        split = split_caption(*panel, caption.c_str(), width);
        split_width = width;
        faces_stale = true;
    }
    if (faces_stale || faces.width != width || faces.height != height || faces.scale != scale) {
        build_fkey_faces(faces, width, height, theme(), *panel, *small, key_label, split, active,
                         scale);
        faces_stale = false;
    }
    return faces;
}

// ---------------------------------------------------------------- direction pad

namespace {

// One row per pad button: its label, its command and the exit-code bit that lights it.
struct direction_row {
    const char* label;
    const char* command;
    unsigned exit_bit; // 0: none (Out)
};

// In the pad's button order.
const direction_row direction_table[direction_pad_model::count] = {
    {"NW", "nwest", 0x80}, {"N", "north", 0x01}, {"NE", "neast", 0x02},   {"W", "west", 0x40},
    {"Out", "out", 0},     {"E", "east", 0x04},  {"SW", "swest", 0x20},   {"S", "south", 0x10},
    {"SE", "seast", 0x08}, {"Up", "up", 0x100},  {"Down", "down", 0x200},
};

// Builds one model per index, all from the same font; (void)i only drives the expansion, because
// command_button_model has only a constructor that takes a font.
template <size_t... i>
std::array<command_button_model, sizeof...(i)> make_buttons(const glyph_table& font,
                                                            std::index_sequence<i...>) {
    return {{((void)i, command_button_model(font))...}};
}

// Each key's number is its index plus one, so the keys are numbered 1 to count.
template <size_t... i>
std::array<fkey_button_model, sizeof...(i)>
make_keys(const glyph_table& panel, const glyph_table& small, std::index_sequence<i...>) {
    return {{fkey_button_model((int)i + 1, panel, small)...}};
}

} // namespace

direction_pad_model::direction_pad_model(const glyph_table& font)
    : buttons(make_buttons(font, std::make_index_sequence<count>())) {}

void direction_pad_model::setup_directions() {
    for (int i = 0; i < count; i++)
        buttons[i].set_button(direction_table[i].label, direction_table[i].command, false);
    // Out's exit bit is 0, so set_exits never turns off this light.
    buttons[out].set_lit(true);
    disable_all();
}

void direction_pad_model::set_all_enabled(bool on) {
    for (command_button_model& b : buttons)
        b.set_enabled(on);
}

// Example: code 0x05 lights N and E and unlights the other eight buttons that have a bit; 0x300
// lights only Up and Down.
void direction_pad_model::set_exits(unsigned code) {
    for (int i = 0; i < count; i++)
        if (direction_table[i].exit_bit)
            buttons[i].set_lit((code & direction_table[i].exit_bit) != 0);
}

std::array<button_rect, direction_pad_model::count> direction_pad_model::layout(int x,
                                                                                int y) const {
    std::array<button_rect, count> r;
    // Nine 31-pixel squares on a 33-pixel step sit below a top row for Down and Up. At (0, 0), NW
    // is at (0, 33) and SE ends at (97, 130), which matches block_width and block_height. Down
    // covers 0 to 48 and Up 49 to 97 of the top row.
    constexpr int cell = 31, step = 33;
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            r[row * 3 + col] = {x + step * col, y + step + step * row, cell, cell};
    r[down] = {x, y, 48, cell};
    r[up] = {x + 49, y, 48, cell};
    return r;
}

// ---------------------------------------------------------------- hint column

hint_column_model::hint_column_model(const glyph_table& font)
    : buttons(make_buttons(font, std::make_index_sequence<count>())) {}

void hint_column_model::setup_button(const char* name, long number, const char* data) {
    // The number is checked as the long it was read as: a huge one must not wrap into range.
    if (number < 1 || number > count) {
        vorn_log_if(log_warnings,
                    "Warning in vorn_hint_buttons::setup_button(), requested button number %ld is "
                    "bogus.  Ignoring.\n",
                    number);
        return;
    }
    // A name made of an optional b, digits and then t is ignored: "b3t" returns here, while "b3"
    // goes on.
    if (name) {
        const char* after = name[0] == 'b' ? name + 1 : name;
        while (isdigit((unsigned char)*after))
            after++;
        if (*after == 't')
            return;
    }
    if (!data)
        data = "";
    command_button_model& b = buttons[(size_t)(number - 1)];
    // The data holds the label, a line feed and the command: "Look\nlook around" gives the label
    // "Look" and the command "look around", enabled, lit and from the server. Without a line feed,
    // or with nothing after it, the button is emptied, disabled and unlit.
    const char* line_feed = strchr(data, '\n');
    if (line_feed && line_feed[1]) {
        const std::string label(data, (size_t)(line_feed - data));
        b.set_button(label.c_str(), line_feed + 1, true, command_origin::server);
        b.set_lit(true);
    } else {
        b.set_button("", nullptr, false);
        b.set_lit(false);
    }
}

void hint_column_model::clear_all() {
    for (command_button_model& b : buttons)
        b.clear_button();
}

// Only the first and last buttons are set here; connection_closed clears all of them first, so
// these two are the only ones shown.
void hint_column_model::set_offline_buttons() {
    buttons[0].set_button("Connect", "connect", true);
    buttons[0].set_lit(true);
    buttons[count - 1].set_button("Quit", "quit", true);
    buttons[count - 1].set_lit(true);
}

// Only enabled buttons are placed, and each run of shown buttons starts run_gap lower. Example at
// y 0 with buttons 1, 2 and 4 enabled: 1 sits at 16, 2 at 49 and 4 at 98. Hidden buttons keep the
// default rectangle.
hint_column_model::placement hint_column_model::layout(int x, int y) const {
    placement p;
    bool previous_shown = false;
    for (int i = 0; i < count; i++) {
        p.shown[i] = buttons[i].enabled();
        if (!p.shown[i]) {
            previous_shown = false;
            continue;
        }
        if (!previous_shown)
            y += run_gap;
        p.rect[i] = {x, y, block_width, button_height};
        y += button_step;
        previous_shown = true;
    }
    return p;
}

// ---------------------------------------------------------------- function-key row

fkey_row_model::fkey_row_model(const glyph_table& panel, const glyph_table& small)
    : keys(make_keys(panel, small, std::make_index_sequence<count>())) {}

void fkey_row_model::setup_button(const char* /*name*/, long number, const char* data) {
    // Numbers outside 1 to 12 are logged. 9 to 12 pass this test but are dropped just below, since
    // only count keys exist.
    if (number < 1 || number > 12) {
        vorn_log_if(log_warnings,
                    "Warning in vorn_fkey_manager::setup_button(), requested button number %ld is "
                    "bogus.  Ignoring.\n",
                    number);
        return;
    }
    if (number > count)
        return; // keys 9 to 12 have no button
    if (!data)
        data = "";
    // Leading line feeds are skipped and the caption ends at the next one: "\nHeal\nmore" gives
    // "Heal". An empty caption clears the key, which makes it inactive.
    while (*data == '\n')
        data++;
    const std::string caption(data, strcspn(data, "\n"));
    fkey_button_model& k = keys[(size_t)(number - 1)];
    if (caption.empty())
        k.clear_fkey();
    else
        k.set_fkey(caption.c_str(), true);
}

void fkey_row_model::set_all_active(bool on) {
    for (fkey_button_model& k : keys)
        k.set_active(on);
}

void fkey_row_model::clear_all() {
    for (fkey_button_model& k : keys)
        k.clear_fkey();
}

std::array<button_rect, fkey_row_model::count> fkey_row_model::layout(int x, int y,
                                                                      int height) const {
    // The keys are squares of height - 5 pixels (at least 1) on a step 3 pixels larger: height 30
    // gives 25-pixel keys at x + 3, x + 31, x + 59 and so on.
    const int a = height < 6 ? 1 : height - 5;
    std::array<button_rect, count> r;
    for (int i = 0; i < count; i++)
        r[i] = {x + 3 + i * (a + 3), y + 3, a, a};
    return r;
}

// ---------------------------------------------------------------- the groups together

button_groups_model::button_groups_model(const panel_host& host, const glyph_table& panel,
                                         const glyph_table& small)
    : pad(panel), hints(panel), keys(panel, small), host(host) {}

void button_groups_model::direction_buttons_enable(bool on) {
    if (on)
        pad.enable_all();
    else
        pad.disable_all();
}

void button_groups_model::exit_code(unsigned code) {
    pad.set_exits(code);
}

void button_groups_model::hint_buttons_clear() {
    hints.clear_all();
    // Which hint buttons show may have changed, so the shell is asked to lay the column out again.
    if (hints_relayout)
        hints_relayout();
}

void button_groups_model::fkey_setup(const char* name, long number, const char* data) {
    keys.setup_button(name, number, data);
}

void button_groups_model::hint_setup(const char* name, long number, const char* data) {
    hints.setup_button(name, number, data);
    if (hints_relayout)
        hints_relayout();
}

// Only an enabled button runs its command, echoed and with the button's origin; after_click runs
// either way.
void button_groups_model::command_click(command_button_model& b) {
    // The command is copied first: running it may change the button (a disconnect relabels it).
    if (b.enabled() && actions.run_command) {
        const std::string line = b.get_command();
        actions.run_command(line.c_str(), true, b.get_origin());
    }
    after_click();
}

void button_groups_model::direction_click(int index) {
    if (index >= 0 && index < direction_pad_model::count)
        command_click(pad.buttons[(size_t)index]);
}

void button_groups_model::hint_click(int index) {
    if (index >= 0 && index < hint_column_model::count)
        command_click(hints.buttons[(size_t)index]);
}

// Sends the key's identifier, such as "f03", without echo; after_click runs even when nothing is
// sent.
void button_groups_model::fkey_click(int index) {
    if (index < 0 || index >= fkey_row_model::count)
        return;
    // The server binds the keys; the client only names them, and only in the game.
    if (host.character_logged_in() && actions.run_command)
        actions.run_command(keys.keys[(size_t)index].key_identifier(), false,
                            command_origin::client);
    after_click();
}

// Only follow_main is called here.
void button_groups_model::after_click() {
    if (actions.follow_main)
        actions.follow_main();
}

void button_groups_model::connection_starting() {
    hint_buttons_clear();
}

void button_groups_model::logged_in() {
    keys.set_all_active(true);
}

// Clearing before set_offline_buttons leaves Connect and Quit as the only enabled, shown hint
// buttons.
void button_groups_model::connection_closed() {
    keys.set_all_active(false);
    pad.disable_all();
    hints.clear_all();
    hints.set_offline_buttons();
    if (hints_relayout)
        hints_relayout();
}

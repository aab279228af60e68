// The three button groups of the main window without a display: the direction pad, the hint
// column and the function-key row. They take the "b", "bf", "bclear" and "dirs" tags, keep every
// button's label, command, lit and enabled state, place the buttons and build their faces.
#pragma once

#include "config/panel_host.h"
#include "net/command_origin.h"
#include "net/tag_sinks.h"
#include "panels/buttons/button_faces.h"

#include <array>
#include <functional>
#include <string>

struct button_rect {
    int x = 0, y = 0, w = 1, h = 1;
    bool operator==(const button_rect& o) const {
        return x == o.x && y == o.y && w == o.w && h == o.h;
    }
};

// What a click asks of the program: run a command line, sound the click, give the focus back and
// let the main text follow again.
struct button_actions {
    std::function<void(const char* line, bool echo, command_origin origin)> run_command;
    std::function<void()> click_sound;
    std::function<void()> follow_main;
};

// A labelled button (label, lit) that may send a command: the face state, the texts and the
// faces, rebuilt only when something they show changed.
class command_button_model {
  public:
    // Labels and commands keep at most this many characters.
    static constexpr size_t max_text = 400;

    explicit command_button_model(const glyph_table& font) : font(&font) {
        state.set_enabled(false);
    }

    void set_label(const char* text);
    void set_lit(bool on);
    void set_enabled(bool on);
    void set_button(const char* label, const char* command, bool enabled,
                    command_origin origin = command_origin::client);
    void clear_button() { set_button("", nullptr, false); }
    // A theme change: every face is drawn again at the next paint.
    void render_faces() { faces_stale = true; }

    // The faces for a window of width x height at scale (device pixels per pixel), built when
    // stale or sized differently.
    const button_faces& faces_for(int width, int height, int scale = 1);
    const vorn_bitmap& face(int width, int height, int scale = 1) {
        return state.face(faces_for(width, height, scale));
    }

    const std::string& get_label() const { return label; }
    const std::string& get_command() const { return command; }
    command_origin get_origin() const { return origin; }
    bool is_lit() const { return lit; }
    bool enabled() const { return state.enabled(); }
    int face_builds() const { return builds; }

    image_button_state state;
    // Called whenever what the button shows changed (faces or state): the shell repaints.
    std::function<void()> changed;

  private:
    void touch() {
        if (changed)
            changed();
    }

    const glyph_table* font;
    std::string label;
    std::string command;
    command_origin origin = command_origin::client;
    bool lit = true;
    bool faces_stale = true;
    button_faces faces;
    int builds = 0;
};

// A function key: key number 1..8, its caption split over two lines, active or not.
class fkey_button_model {
  public:
    static constexpr size_t max_caption = 400;

    fkey_button_model(int number, const glyph_table& panel, const glyph_table& small);

    void set_fkey(const char* text, bool active);
    void set_active(bool on);
    void clear_fkey() { set_fkey(nullptr, false); }
    // A theme or font change: faces and the caption's split are made again at the next paint.
    void render_faces() {
        faces_stale = true;
        split_width = -1;
    }

    const button_faces& faces_for(int width, int height, int scale = 1);
    const vorn_bitmap& face(int width, int height, int scale = 1) {
        return state.face(faces_for(width, height, scale));
    }

    int number() const { return key_number; }
    const char* key_identifier() const { return identifier; }
    const std::string& get_caption() const { return caption; }
    const caption_lines& lines() const { return split; }
    bool is_active() const { return active; }

    image_button_state state;
    std::function<void()> changed;

  private:
    const glyph_table* panel;
    const glyph_table* small;
    int key_number;
    char identifier[8];
    char key_label[8];
    std::string caption;
    caption_lines split;
    int split_width = -1;
    bool active = false;
    bool faces_stale = true;
    button_faces faces;
};

// The compass: eleven command buttons in the order NW, N, NE, W, Out, E, SW, S, SE, Up, Down.
class direction_pad_model {
  public:
    static constexpr int count = 11;
    static constexpr int block_width = 97, block_height = 130;
    enum { nw, n, ne, w, out, e, sw, s, se, up, down };

    explicit direction_pad_model(const glyph_table& font);
    // Labels, commands and Out lit, then all disabled.
    void setup_directions();
    void enable_all() { set_all_enabled(true); }
    void disable_all() { set_all_enabled(false); }
    // Lights the ten buttons with an exit bit by the code; Out keeps its light.
    void set_exits(unsigned code);
    // The buttons' rectangles for a block at (x, y).
    std::array<button_rect, count> layout(int x, int y) const;

    std::array<command_button_model, count> buttons;

  private:
    void set_all_enabled(bool on);
};

// Twelve server-defined command buttons, numbered 1 to 12.
class hint_column_model {
  public:
    static constexpr int count = 12;
    static constexpr int block_width = 97;
    static constexpr int button_height = 26, button_step = 33, run_gap = 16;

    explicit hint_column_model(const glyph_table& font);
    // "b1" ... "b12": number comes from the tag name (a long from the dispatcher).
    void setup_button(const char* name, long number, const char* data);
    void clear_all();
    // After a disconnect: Connect on the first button, Quit on the last.
    void set_offline_buttons();
    // Shown buttons (enabled ones) and their rectangles for a block at (x, y).
    struct placement {
        bool shown[count] = {};
        button_rect rect[count];
    };
    placement layout(int x, int y) const;

    std::array<command_button_model, count> buttons;
};

// Eight function keys, numbered 1 to 8.
class fkey_row_model {
  public:
    static constexpr int count = 8;

    fkey_row_model(const glyph_table& panel, const glyph_table& small);
    // "bf1" ... "bf8"; 9 to 12 are ignored quietly, other numbers logged.
    void setup_button(const char* name, long number, const char* data);
    void set_all_active(bool on);
    void clear_all();
    static int width_for_height(int h) { return count * h - 10; }
    std::array<button_rect, count> layout(int x, int y, int height) const;

    std::array<fkey_button_model, count> keys;
};

// All three groups as the receiver of the button tags, and the clicks of their buttons.
class button_groups_model : public button_tag_sink {
  public:
    button_groups_model(const panel_host& host, const glyph_table& panel, const glyph_table& small);

    // button_tag_sink
    void direction_buttons_enable(bool on) override;
    void exit_code(unsigned code) override;
    void hint_buttons_clear() override;
    void fkey_setup(const char* name, long number, const char* data) override;
    void hint_setup(const char* name, long number, const char* data) override;

    // A fired click on a button of a group: the command, then the focus and the main text.
    void direction_click(int index);
    void hint_click(int index);
    void fkey_click(int index);

    // What the connection's life does to the buttons.
    void connection_starting(); // hints cleared
    void logged_in();           // function keys on
    void connection_closed();   // pad off, only Connect and Quit, function keys off

    direction_pad_model pad;
    hint_column_model hints;
    fkey_row_model keys;
    button_actions actions;
    // The hint column's shown buttons changed: the shell lays it out again.
    std::function<void()> hints_relayout;

  private:
    void command_click(command_button_model& b);
    void after_click();

    const panel_host& host;
};

// What a custom-drawn window tells the desktop's accessibility bus about itself: its role, name,
// description and state, its text (for the scrollback panes) and its one action (for buttons).
// No toolkit code: the windows implement it, and the toolkit's glue reads it only while an
// assistive program (a screen reader) asks.
#pragma once

#include <cstdint>
#include <string>

enum class accessible_role {
    panel,       // a display that says its values in its description
    text_pane,   // read-only scrollback text
    push_button, // one action, "click"
    page_tab,    // a tab with a selected state and the "click" action
    filler,      // a container with no meaning of its own (its children speak)
};

// The display lines of a scrollback pane. Line n is the bytes shown on it (one character each,
// already printable ASCII) and whether a newline of the text ended it (a wrapped line runs on
// into the next). Lines before the last never change until the generation changes.
class accessible_text_lines {
  public:
    virtual ~accessible_text_lines() = default;
    // Number of display lines, the last (still open) one included; 0 when empty.
    virtual int accessible_line_count() const = 0;
    // Lines below this one were dropped from the front (a scrollback past its memory ceiling);
    // the lines that stay keep their numbers.
    virtual int accessible_first_line() const { return 0; }
    // Appends line n's bytes to out; hard_end says whether a newline ended it.
    virtual void accessible_line(int n, std::string* out, bool* hard_end) const = 0;
    // The number of bytes accessible_line would append, and hard_end as it would say. The text
    // of every new line is measured, in a flood hundreds a tick: a pane that knows its lines'
    // lengths answers without the copy.
    virtual int accessible_line_length(int n, bool* hard_end) const {
        std::string text;
        accessible_line(n, &text, hard_end);
        return (int)text.size();
    }
    // Changes whenever lines already given may have changed: a rewrap or a clear.
    virtual uint64_t accessible_generation() const = 0;

    // Where the lines show, in the window's pixels (of scale 1, as the toolkit counts them).
    // The lines that show now, first to last; false when none does.
    virtual bool accessible_shown_lines(int* /*first*/, int* /*last*/) const { return false; }
    // The top and height of line n; false when it does not show.
    virtual bool accessible_line_box(int /*n*/, int* /*top*/, int* /*height*/) const {
        return false;
    }
    // The left edge and width of byte column of line n; a column at or past the line's end gives
    // where the line ends, with width 0.
    virtual void accessible_char_box(int /*n*/, int /*column*/, int* left, int* width) const {
        *left = 0;
        *width = 0;
    }
    // The line and byte under a point of the window (past a line's end: its length); false
    // where no line shows.
    virtual bool accessible_hit(int /*x*/, int /*y*/, int* /*line*/, int* /*column*/) const {
        return false;
    }
};

class accessible_peer {
  public:
    virtual ~accessible_peer() = default;
    virtual accessible_role accessible_kind() const { return accessible_role::panel; }
    // UTF-8; an empty name leaves the object unnamed.
    virtual std::string accessible_name() const { return {}; }
    virtual std::string accessible_description() const { return {}; }
    virtual bool accessible_enabled() const { return true; }
    // Page tabs: the tab whose channel shows.
    virtual bool accessible_selected() const { return false; }
    // Windows of one parent that name the same group are read as the children of one object of
    // that name (the channel tabs: one page tab list), not of their parent; empty: none.
    virtual std::string accessible_group() const { return {}; }
    // Does what a mouse click does; false when the object has no action or it is disabled.
    virtual bool accessible_click() { return false; }
    // Text panes: their lines; null for everything else.
    virtual const accessible_text_lines* accessible_text() const { return nullptr; }
};

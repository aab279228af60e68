// ansi_parser: turns server text with ANSI escape sequences into plain text runs and colors.
#pragma once

#include <cstddef>

// Where the parser's output goes; the ANSI display implements it over its text control.
class ansi_sink {
  public:
    virtual ~ansi_sink() = default;
    // Plain text in the color last passed to ansi_color: length (1 to ansi_text_chunk)
    // characters, never containing a NUL, and a NUL after them.
    virtual void ansi_text(const char* text, size_t length) = 0;
    // The resolved color changed: packed 0xRRGGBB, color code and attribute flags. The text
    // control takes ansi_foreground(rgb) on ansi_background(flags).
    virtual void ansi_color(int rgb, int code, int flags) = 0;
    // How many lines the pane shows; ESC c pushes 2n + 1 empty lines to move old text out of view.
    virtual int ansi_visible_lines() = 0;
};

// Plain text is handed over in pieces of at most this many characters.
constexpr int ansi_text_chunk = 256;

// Parameters are accumulated as hex digits ("31" is 0x31); every code we act on has at most two.
// A longer run saturates here rather than overflowing an int, and the value is then simply an
// unknown code. 0x999999 is the largest six digits reach, so the cap is never a real parameter.
constexpr int ansi_parameter_cap = 0xFFFFFF;
static_assert(ansi_parameter_cap <= (0x7FFFFFFF - 9) / 16, "one more digit must not overflow");

// ESC c asks for 2n + 1 newlines; the count comes from the pane, so bound it to keep one escape
// from costing unbounded work.
constexpr int ansi_max_reset_lines = 10000;

class ansi_parser {
  public:
    // The sink must outlive the parser. Nothing is sent until the first call; the owner calls
    // reset_colors() once it is ready to receive.
    explicit ansi_parser(ansi_sink* sink);

    // Parses a piece of the stream. State carries over between calls, so a sequence split across
    // two reads completes on the next one. Collected text is handed over at the end of each call.
    void add_ansi_text(const char* bytes, size_t length);

    // Applies one parameter of an "m" sequence (0, 1, 2, 5, 7, 0x22, 0x31-0x37) and resolves.
    void process_ansi_code(int value);
    // Applies two codes in turn, as the client's own messages do: (1, 0x33) is bright yellow.
    void set_ansi_codes(int code1, int code2);
    // Turns the attribute and color code into a color; sent on only when either changed.
    void process_ansi_color();
    // Records a resolved color as current and passes it to the sink.
    void set_current_color(int rgb, int code, int flags);
    // Attribute normal and white. Goes through yellow so white is applied even when current.
    void reset_colors();
    // Sends the current color again even if unchanged (after a font change).
    void reapply_color();

    int attr_flags() const { return attr; }
    int color_code() const { return code; }
    int current_color() const { return cur_color; }
    int current_code() const { return cur_code; }
    int current_flags() const { return cur_flags; }
    // True between an ESC and the byte that ends its sequence.
    bool in_escape() const { return state == state_escape; }

  private:
    static constexpr int state_text = 1;
    static constexpr int state_escape = 2;

    void collect(char c);
    void hand_over();
    void escape_char(unsigned char byte);
    void escape_final(int value, unsigned char byte);

    ansi_sink* sink;
    int state = state_text;
    int escape_stage = 0; // 0 just after ESC, 1 after ESC [
    int escape_value = 0;
    int attr = 0;
    int applied_flags = 0;
    int code = 0;
    int applied_code = 0;
    int cur_color = 0;
    int cur_code = 0;
    int cur_flags = 0;
    // A full chunk plus its terminator.
    char chunk[ansi_text_chunk + 1] = {};
    int chunk_length = 0;
};

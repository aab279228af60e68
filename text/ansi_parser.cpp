// ansi_parser: turns server text with ANSI escape sequences into plain text runs and colors.
#include "text/ansi_parser.h"

#include "text/color_schemes.h"
#include "util/debug_log.h"

#include <cstring>

namespace {

constexpr unsigned char escape_byte = 0x1B;

// Bytes of text shown as they are: tab and 0x1C-0x7E.
bool plain_byte(unsigned char byte) {
    return byte == '\t' || (byte >= 0x1C && byte <= 0x7E);
}

} // namespace

ansi_parser::ansi_parser(ansi_sink* sink) : sink(sink) {}

void ansi_parser::hand_over() {
    if (chunk_length == 0)
        return;
    // The buffer holds ansi_text_chunk + 1 bytes, so the terminator fits even after a full chunk.
    chunk[chunk_length] = '\0';
    const size_t length = (size_t)chunk_length;
    // The length is cleared before the sink is called, so the chunk is empty for whatever the
    // parser collects next.
    chunk_length = 0;
    sink->ansi_text(chunk, length);
}

void ansi_parser::collect(char c) {
    // This needs chunk_length below ansi_text_chunk; it holds because every caller hands a full
    // chunk over at once.
    chunk[chunk_length++] = c;
    if (chunk_length == ansi_text_chunk)
        hand_over();
}

void ansi_parser::add_ansi_text(const char* bytes, size_t length) {
    for (size_t i = 0; i < length; i++) {
        const unsigned char byte = (unsigned char)bytes[i];
        if (state == state_text && plain_byte(byte)) {
            // A span of plain text goes into the chunk at once, as far as the chunk has room.
            size_t end = i + 1;
            // Room is at least 1, since a full chunk never waits. Example: with 250 bytes held and
            // 10 plain bytes ahead, room is 6, so 6 are copied, the chunk goes out, and the next
            // pass takes the other 4.
            const size_t room = (size_t)(ansi_text_chunk - chunk_length);
            while (end < length && end - i < room && plain_byte((unsigned char)bytes[end]))
                end++;
            memcpy(chunk + chunk_length, bytes + i, end - i);
            chunk_length += (int)(end - i);
            if (chunk_length == ansi_text_chunk)
                hand_over();
            // The loop's increment then lands on the first byte not copied.
            i = end - 1;
            continue;
        }
        if (state == state_text) {
            if (byte == escape_byte) {
                // Text before the escape is handed over first, so it keeps the color it was
                // collected under.
                hand_over();
                state = state_escape;
                escape_stage = 0;
                escape_value = 0;
            } else if (byte == '\n') {
                // The newline ends its chunk. A line therefore never shares a handover with the
                // text after it.
                collect('\n');
                hand_over();
                // A new line starts in the resolved color again.
                process_ansi_color();
            } else if (byte >= 0x80) {
                // The text control draws single bytes; anything beyond ASCII shows as a dot.
                collect('.');
            }
            // Other control bytes, carriage return among them, are dropped.
        } else if (escape_stage == 0) {
            // ESC [ opens a parameter sequence; any other byte after ESC is a complete two-byte
            // sequence.
            if (byte == '[') {
                escape_stage = 1;
            } else {
                escape_char(byte);
                state = state_text;
            }
        } else if (byte >= '0' && byte <= '9') {
            const int digit = byte - '0';
            // Digits build the value in base 16: "33" gives 3 * 16 + 3 = 0x33. The check saturates
            // at ansi_parameter_cap before the multiply could pass it.
            if (escape_value > (ansi_parameter_cap - digit) / 16)
                escape_value = ansi_parameter_cap;
            else
                escape_value = escape_value * 16 + digit;
        } else {
            // Any non-digit ends the sequence, and the value so far goes with it.
            escape_final(escape_value, byte);
            state = state_text;
        }
    }
    hand_over();
}

void ansi_parser::escape_char(unsigned char byte) {
    if (byte != 'c') {
        vorn_log_if(log_warnings, "process_ansi_code(1) - got unhandled code %d.\n", byte);
        return;
    }
    reset_colors();
    int lines = sink->ansi_visible_lines();
    // The pane's count is held between 0 and ansi_max_reset_lines. Five lines gives 11 newlines.
    if (lines < 0)
        lines = 0;
    if (lines > ansi_max_reset_lines)
        lines = ansi_max_reset_lines;
    // The newlines go straight to the sink. The chunk is empty here because the ESC already handed
    // it over.
    for (int i = 0; i < 2 * lines + 1; i++)
        sink->ansi_text("\n", 1);
}

void ansi_parser::escape_final(int value, unsigned char byte) {
    if (byte == 'm')
        process_ansi_code(value);
    else
        vorn_log_if(log_warnings, "process_ansi_code(2) - ignoring unhandled code %d.\n", byte);
}

void ansi_parser::process_ansi_code(int value) {
    // Each attribute replaces the one before: bright then reverse leaves reverse only.
    static const struct {
        int value;
        int flags;
    } attributes[] = {
        {1, ansi_attr_bright},  {2, ansi_attr_dim},       {5, ansi_attr_blink},
        {7, ansi_attr_reverse}, {0x22, ansi_attr_normal},
    };
    bool handled = false;
    // Parameter 0 resets both the attribute and the color code. Other values change only one of
    // them.
    if (value == 0) {
        attr = ansi_attr_normal;
        code = ansi_code_default;
        handled = true;
    } else if (value >= ansi_code_red && value <= ansi_code_white) {
        code = value;
        handled = true;
    } else {
        for (const auto& a : attributes) {
            if (a.value == value) {
                attr = a.flags;
                handled = true;
                break;
            }
        }
    }
    if (!handled)
        vorn_log_if(log_warnings,
                    "error in vorn_ansi_display::process_ansi_code() - bad value '%d'.\n", value);
    // Resolution runs even for an unhandled value; it sends nothing when neither field changed.
    process_ansi_color();
}

void ansi_parser::set_ansi_codes(int code1, int code2) {
    process_ansi_code(code1);
    process_ansi_code(code2);
}

void ansi_parser::process_ansi_color() {
    int rgb = 0;
    // On a failed lookup, applied_flags and applied_code keep their old values, so a later valid
    // color is still compared against what the sink last got.
    if (!color_scheme_lookup(active_color_scheme(), code, attr, &rgb)) {
        vorn_log_if(log_warnings,
                    "error in vorn_ansi_display::process_ansi_color() - bad color '%d'?\n", code);
        return;
    }
    if (attr == applied_flags && code == applied_code)
        return;
    set_current_color(rgb, code, attr);
    applied_flags = attr;
    applied_code = code;
}

void ansi_parser::set_current_color(int rgb, int new_code, int flags) {
    cur_color = rgb;
    cur_code = new_code;
    cur_flags = flags;
    sink->ansi_color(rgb, new_code, flags);
}

void ansi_parser::reset_colors() {
    attr = ansi_attr_normal;
    // When the current code is already white, the step through yellow makes the white step differ
    // from it and be sent.
    code = ansi_code_yellow;
    process_ansi_color();
    code = ansi_code_white;
    process_ansi_color();
}

void ansi_parser::reapply_color() {
    // Clearing the applied attribute makes process_ansi_color see a change and send the color
    // again.
    applied_flags = -1;
    process_ansi_color();
}

// plain_lines: the escape parser and the bytes that are not plain text.
#include "app/plain_lines.h"

namespace {

constexpr unsigned char escape_byte = 0x1B;

} // namespace

void plain_lines::reset() {
    escape = escape_state::text;
    line.clear();
}

plain_lines::byte_kind plain_lines::add_byte(unsigned char byte) {
    switch (escape) {
    case escape_state::escape:
        escape = byte == '[' ? escape_state::sequence : escape_state::text;
        return byte_kind::none;
    case escape_state::sequence:
        // Parameters and intermediates (0x20-0x3F) go on; a final byte ends the sequence, and
        // anything else ends it and is read as text.
        if (byte >= 0x20 && byte <= 0x3F)
            return byte_kind::none;
        escape = escape_state::text;
        if (byte >= 0x40 && byte <= 0x7E)
            return byte_kind::none;
        break;
    case escape_state::text:
        break;
    }
    if (byte == escape_byte) {
        escape = escape_state::escape;
        return byte_kind::none;
    }
    if (byte == '\n')
        return byte_kind::line_end;
    if (byte == '\t')
        byte = ' ';
    // Carriage returns and the other control bytes show nothing in the panes either.
    if (control(byte))
        return byte_kind::none;
    if (line.size() < cap)
        line.push_back((char)byte);
    return byte_kind::text;
}

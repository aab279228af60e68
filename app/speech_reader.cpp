// speech_reader: escapes and control bytes dropped, lines cut where the panes cut them, names put
// before diverted text, and the ring of recent main-window lines.
#include "app/speech_reader.h"

#include "util/client_text.h"

#include <cstring>

namespace {

constexpr unsigned char escape_byte = 0x1B;

size_t label_length(const char* label) {
    return label ? strnlen(label, speech_reader::max_label_bytes) : 0;
}

} // namespace

void speech_reader::set_active(bool active) {
    on = active;
    escape = escape_state::text;
    line.clear();
    line_label.clear();
    line_in_main = true;
    waited_ticks = 0;
    lines.clear();
    recent_next = recent_count = 0;
    for (std::string& r : recent)
        r.clear();
}

bool speech_reader::same_destination(const char* label, bool shown_in_main) const {
    const size_t n = label_length(label);
    return shown_in_main == line_in_main && n == line_label.size() &&
           (n == 0 || memcmp(label, line_label.data(), n) == 0);
}

void speech_reader::text_run(const char* bytes, size_t length, const char* label,
                             bool shown_in_main) {
    if (!on || !bytes || length == 0)
        return;
    if (!same_destination(label, shown_in_main)) {
        // A line left unfinished where the text went before is over: the panes show it so.
        finish_line();
        line_label.assign(label ? label : "", label_length(label));
        line_in_main = shown_in_main;
    }
    for (size_t i = 0; i < length; i++)
        add_byte((unsigned char)bytes[i]);
}

void speech_reader::add_byte(unsigned char byte) {
    switch (escape) {
    case escape_state::escape:
        escape = byte == '[' ? escape_state::sequence : escape_state::text;
        return;
    case escape_state::sequence:
        // Parameters and intermediates (0x20-0x3F) go on; a final byte ends the sequence, and
        // anything else ends it and is read as text.
        if (byte >= 0x20 && byte <= 0x3F)
            return;
        escape = escape_state::text;
        if (byte >= 0x40 && byte <= 0x7E)
            return;
        break;
    case escape_state::text:
        break;
    }
    if (byte == escape_byte) {
        escape = escape_state::escape;
        return;
    }
    if (byte == '\n') {
        finish_line();
        return;
    }
    if (byte == '\t')
        byte = ' ';
    // Carriage returns and the other control bytes show nothing in the panes either.
    if (byte < 0x20 || byte == 0x7F)
        return;
    if (line.size() < speech_queue::max_line_bytes)
        line.push_back((char)byte);
    waited_ticks = 0;
}

void speech_reader::finish_line() {
    waited_ticks = 0;
    if (line.find_first_not_of(' ') == std::string::npos) {
        line.clear();
        return;
    }
    std::string spoken;
    spoken.reserve(line_label.size() + line.size() + 8);
    if (!line_label.empty()) {
        append_latin1_as_utf8(line_label.data(), line_label.size(), spoken);
        spoken += ": ";
    }
    append_latin1_as_utf8(line.data(), line.size(), spoken);
    line.clear();
    if (line_in_main) {
        recent[(size_t)recent_next] = spoken;
        recent_next = (recent_next + 1) % review_line_count;
        if (recent_count < review_line_count)
            recent_count++;
    }
    lines.push(std::move(spoken));
}

void speech_reader::tick() {
    if (!on || line.empty())
        return;
    if (++waited_ticks >= partial_line_ticks)
        finish_line();
}

std::string speech_reader::recent_line(int n) const {
    if (n < 1 || n > recent_count)
        return {};
    const int index =
        ((recent_next - n) % review_line_count + review_line_count) % review_line_count;
    return recent[(size_t)index];
}

// speech_reader: escapes and control bytes dropped, lines cut where the panes cut them, names put
// before diverted text, and the ring of recent main-window lines.
#include "app/speech_reader.h"

#include "util/client_text.h"

#include <algorithm>
#include <cstring>

namespace {

size_t label_length(const char* label) {
    return label ? strnlen(label, speech_reader::max_label_bytes) : 0;
}

// A letter or a digit of the 8-bit text: ASCII, or a Latin-1 letter (the panes show those bytes
// and speech reads them as Latin-1).
bool letter_or_digit(unsigned char c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == 0xAA ||
           c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

unsigned char fold(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? (unsigned char)(c | 0x20) : c;
}

} // namespace

bool speech_reader::worth_speaking(const std::string& line) {
    for (const char c : line)
        if (letter_or_digit((unsigned char)c))
            return true;
    return false;
}

bool speech_reader::starts_with_label(const std::string& line, const std::string& label) {
    if (label.empty())
        return false;
    // The first word, with a trailing colon and the brackets around it taken off: "[ooc]",
    // "(ooc)", "ooc:" and "<ooc>:" all name ooc.
    size_t from = line.find_first_not_of(' ');
    if (from == std::string::npos)
        return false;
    size_t to = line.find(' ', from);
    if (to == std::string::npos)
        to = line.size();
    if (to > from && line[to - 1] == ':')
        to--;
    static const char opening[] = "[(<{", closing[] = "])>}";
    if (to > from) {
        const char* open = strchr(opening, line[from]);
        if (open && *open) {
            from++;
            if (to > from && line[to - 1] == closing[open - opening])
                to--;
        }
    }
    if (to - from != label.size())
        return false;
    for (size_t i = 0; i < label.size(); i++)
        if (fold((unsigned char)line[from + i]) != fold((unsigned char)label[i]))
            return false;
    return true;
}

void speech_reader::set_active(bool active) {
    on = active;
    collector.reset();
    line_label.clear();
    line_in_main = true;
    line_in_channel = false;
    waited_ticks = 0;
    lines.clear();
    urgent_lines.clear();
    recent_next = recent_count = 0;
    for (std::string& r : recent)
        r.clear();
}

bool speech_reader::same_destination(const char* label, bool shown_in_main, bool channel) const {
    const size_t n = label_length(label);
    return shown_in_main == line_in_main && channel == line_in_channel && n == line_label.size() &&
           (n == 0 || memcmp(label, line_label.data(), n) == 0);
}

void speech_reader::text_run(const char* bytes, size_t length, const char* label,
                             bool shown_in_main, bool channel) {
    if (!on || !bytes || length == 0)
        return;
    if (!same_destination(label, shown_in_main, channel)) {
        // A line left unfinished where the text went before is over: the panes show it so.
        finish_line();
        line_label.assign(label ? label : "", label_length(label));
        line_in_main = shown_in_main;
        line_in_channel = channel;
    }
    if (collector.add(bytes, length, [this] { finish_line(); }))
        waited_ticks = 0;
}

void speech_reader::finish_line() {
    waited_ticks = 0;
    std::string& line = collector.text();
    if (line.find_first_not_of(' ') == std::string::npos) {
        line.clear();
        return;
    }
    std::string spoken;
    spoken.reserve(line_label.size() + line.size() + 8);
    // The name goes first unless the server's line already starts with it ("[ooc] Sable: ..."
    // on channel ooc).
    if (!line_label.empty() && !starts_with_label(line, line_label)) {
        append_latin1_as_utf8(line_label.data(), line_label.size(), spoken);
        spoken += ": ";
    }
    append_latin1_as_utf8(line.data(), line.size(), spoken);
    // A rule of dashes or other signs says nothing by ear; the review keys still reach it.
    const bool say = worth_speaking(line);
    line.clear();
    if (line_in_main && review_kept) {
        // A silent channel's line is shown in the main window too, and review reaches it.
        recent[(size_t)recent_next] = spoken;
        recent_next = (recent_next + 1) % review_line_count;
        if (recent_count < review_line_count)
            recent_count++;
    }
    if (!say)
        return;
    const channel_speech_mode mode = line_in_channel && channel_mode && !line_label.empty()
                                         ? channel_mode(line_label)
                                         : channel_speech_mode::speak;
    switch (mode) {
    case channel_speech_mode::silent:
        break;
    case channel_speech_mode::interrupt:
        urgent_lines.push(std::move(spoken));
        break;
    case channel_speech_mode::speak:
        lines.push(std::move(spoken));
        break;
    }
}

void speech_reader::tick() {
    if (!on || collector.text().empty())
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

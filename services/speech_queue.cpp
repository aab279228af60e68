// speech_queue: order, the cap and the notice of skipped lines.
#include "services/speech_queue.h"

#include <utility>

namespace {

bool nothing_to_say(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

// Cuts at a character boundary, so a line that was too long still ends in valid UTF-8.
void cut_utf8(std::string& line, size_t limit) {
    if (line.size() <= limit)
        return;
    size_t end = limit;
    while (end > 0 && ((unsigned char)line[end] & 0xC0) == 0x80)
        end--;
    line.resize(end);
}

} // namespace

void speech_queue::push(std::string line) {
    if (nothing_to_say(line))
        return;
    cut_utf8(line, max_line_bytes);
    lines.push_back(std::move(line));
    trim();
}

void speech_queue::absorb(speech_queue& other) {
    if (&other == this)
        return;
    skipped_lines += other.skipped_lines;
    if (other.skipped_lines > 0) {
        // What other dropped is newer than everything waiting here, so all of this goes too.
        skipped_lines += lines.size();
        lines.clear();
    }
    for (std::string& line : other.lines)
        lines.push_back(std::move(line));
    other.lines.clear();
    other.skipped_lines = 0;
    trim();
}

void speech_queue::trim() {
    if (lines.size() <= max_waiting_lines)
        return;
    while (lines.size() > lines_kept_after_overflow) {
        lines.pop_front();
        skipped_lines++;
    }
}

bool speech_queue::next(std::string* out, bool* notice) {
    if (notice)
        *notice = skipped_lines > 0;
    if (skipped_lines > 0) {
        *out = skip_notice(skipped_lines);
        skipped_lines = 0;
        return true;
    }
    if (lines.empty())
        return false;
    *out = std::move(lines.front());
    lines.pop_front();
    return true;
}

void speech_queue::clear() {
    lines.clear();
    skipped_lines = 0;
}

std::string speech_queue::skip_notice(uint64_t count) {
    return std::to_string(count) + (count == 1 ? " line skipped." : " lines skipped.");
}

// accessible_text_index: offsets of display lines for the accessibility bus.
#include "hud/accessible_text_index.h"

#include <algorithm>
#include <cstdint>

namespace {

int64_t measured_line(const accessible_text_lines& lines, int n) {
    bool hard_end = false;
    const int length = lines.accessible_line_length(n, &hard_end);
    return (int64_t)length + (hard_end ? 1 : 0);
}

} // namespace

void accessible_text_index::update(const accessible_text_lines& lines) {
    const int count = lines.accessible_line_count();
    const int first = lines.accessible_first_line();
    const uint64_t now = lines.accessible_generation();
    if (built && now == generation && first > base_line && first < count) {
        // Lines dropped from the front: their characters go, the rest move down.
        const size_t gone = std::min((size_t)(first - base_line), starts.size());
        const int64_t shift = gone < starts.size() ? starts[gone] : last_start;
        starts.erase(starts.begin(), starts.begin() + (long)gone);
        for (int64_t& s : starts)
            s -= shift;
        last_start -= shift;
        dropped += shift;
        base_line = first;
    }
    // Fewer lines than already indexed also means the text was replaced.
    if (!built || now != generation || first != base_line ||
        count - 1 - base_line < (int)starts.size()) {
        starts.clear();
        last_start = 0;
        last_length = 0;
        generation = now;
        base_line = first;
        built = true;
    }
    if (count - base_line <= 0) {
        last_start = 0;
        last_length = 0;
        return;
    }
    // Lines that were the open last line at the previous update are complete now.
    while ((int)starts.size() < count - 1 - base_line) {
        const int n = base_line + (int)starts.size();
        starts.push_back(last_start);
        last_start += measured_line(lines, n);
    }
    last_length = measured_line(lines, count - 1);
}

int accessible_text_index::line_of(int64_t offset) const {
    if (offset >= last_start)
        return (int)starts.size();
    // The last complete line starting at or before offset.
    const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
    return (int)(after - starts.begin()) - 1;
}

std::string accessible_text_index::text(const accessible_text_lines& lines, int64_t start,
                                        int64_t end) const {
    const int64_t total = char_count();
    start = std::clamp<int64_t>(start, 0, total);
    if (end < 0 || end > total)
        end = total;
    end = std::min(end, start + max_range_chars);
    std::string out;
    if (end <= start)
        return out;
    out.reserve((size_t)(end - start));
    for (int n = line_of(start); n <= (int)starts.size() && line_start(n) < end; n++) {
        scratch.clear();
        bool hard_end = false;
        lines.accessible_line(base_line + n, &scratch, &hard_end);
        if (hard_end)
            scratch.push_back('\n');
        const int64_t first = line_start(n);
        const int64_t from = std::max<int64_t>(start - first, 0);
        const int64_t to = std::min<int64_t>(end - first, (int64_t)scratch.size());
        for (int64_t i = from; i < to; i++) {
            const unsigned char c = (unsigned char)scratch[(size_t)i];
            out.push_back(c == '\n' || (c >= 0x20 && c < 0x7f) ? (char)c : ' ');
        }
    }
    return out;
}

void accessible_text_index::line_bounds(int64_t offset, int64_t* start, int64_t* end) const {
    offset = std::clamp<int64_t>(offset, 0, char_count());
    const int n = line_of(offset);
    *start = line_start(n);
    *end = n < (int)starts.size() ? line_start(n + 1) : char_count();
}

void accessible_text_index::locate(int64_t offset, int* line, int* column) const {
    offset = std::clamp<int64_t>(offset, 0, char_count());
    const int n = line_of(offset);
    *line = base_line + n;
    *column = (int)std::min<int64_t>(offset - line_start(n), INT32_MAX);
}

int64_t accessible_text_index::offset_of(int line, int column) const {
    const int n = line - base_line;
    if (!built || n < 0 || n > (int)starts.size())
        return -1;
    // A complete line's last offset is its newline or, for a wrapped line, its last character;
    // the open last line also has the offset just past its end.
    const int64_t start = line_start(n);
    const int64_t end =
        n < (int)starts.size() ? std::max(start, line_start(n + 1) - 1) : char_count();
    return std::clamp<int64_t>(start + std::max(column, 0), start, end);
}

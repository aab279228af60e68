// libFuzzer target: searching a scrollback store, its text appended in arbitrary pieces and colors
// between slices of the search, rewraps, clears and drops, with every count checked against a
// plain reading of the kept lines and every match against the text it marks.
#include "hud/glyph_table.h"
#include "text/scrollback_search.h"
#include "text/vorn_text_model.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void require(bool ok, int line = __builtin_LINE()) {
    if (ok)
        return;
    fprintf(stderr, "fuzz_scrollback_search: check at line %d failed\n", line);
    abort();
}

const glyph_table& fixed_pitch() {
    static const glyph_table table = glyph_table::uniform(10, 14, 255);
    return table;
}

// Input layout: [query length] [query bytes] [columns], then records. A record whose first byte
// has the top bit clear is text: the next (byte & 0x7F) + 1 bytes, appended as one piece in a
// color of their own. Any other first byte is an operation ((byte & 0x7F) % op_count) taking one
// argument byte.
constexpr size_t max_query = 24;
// Panes of 8 to 40 columns: narrower ones spend an input's time on wrapping, not searching.
constexpr int min_columns = 8;
constexpr int max_columns = 40;
// One input stays quick: a flood repeats the last piece for at most flood_limit bytes, and all
// the floods of an input add at most floods_limit, enough for the smallest ceiling to drop lines
// (matches over the end of a storage block, a megabyte on, are the unit tests'); a rewrap walks
// the whole store, so an input makes only so many.
constexpr size_t flood_limit = 8 * 1024;
constexpr size_t floods_limit = vorn_text_model::min_memory_ceiling + flood_limit;
constexpr int max_rewraps = 4;
// Matches checked one by one against the text they mark.
constexpr size_t max_checked_matches = 300;

enum op {
    op_step,   // a slice: one block for an even argument, everything for an odd one
    op_rewrap, // a new width
    op_clear,  // the store forgets everything
    op_older,  // the current match moves
    op_newer,
    op_drop,  // the smallest ceiling: the oldest lines go
    op_flood, // the last piece again and again
    op_begin, // the search starts over
    op_count
};

// What the search should count: the kept lines as shown, a newline after each line a newline
// ended, read for the folded query one place at a time.
unsigned char fold(unsigned char c) {
    if (c >= 0x80)
        c = high_byte_table[c - 0x80];
    return c >= 'A' && c <= 'Z' ? (unsigned char)(c + 32) : c;
}

std::string folded(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        c = (char)fold((unsigned char)c);
    return out;
}

size_t plain_count(const vorn_text_model& text, const std::string& query) {
    if (query.empty())
        return 0;
    std::string all;
    for (int n = text.first_line(); n <= text.current_line(); n++) {
        text.line_text(n, &all);
        if (text.line(n) && text.line(n)->hard_end)
            all += '\n';
    }
    all = folded(all);
    const std::string q = folded(query);
    size_t count = 0;
    for (size_t at = all.find(q); at != std::string::npos; at = all.find(q, at + 1))
        count++;
    return count;
}

// Once the search has read everything: the count is the plain count, and every match, older
// after older, marks the query's text in the lines.
void check_done(vorn_text_model& text, scrollback_search& search) {
    while (!search.step(SIZE_MAX)) {
    }
    require(search.match_count() == plain_count(text, search.query()));
    if (search.match_count() == 0 || search.match_count() > max_checked_matches)
        return;
    while (search.newer()) {
    }
    vorn_text_model::text_place at = 0, previous = 0;
    int length = 0;
    size_t seen = 0;
    const std::string wanted = folded(search.query());
    do {
        require(search.current_match(&at, &length));
        require(seen == 0 || at < previous);
        previous = at;
        seen++;
        require(text.set_highlight(at, length));
        const vorn_text_highlight& h = text.highlight();
        std::string marked;
        for (int n = h.start_line; n <= h.end_line; n++) {
            std::string line;
            require(text.line_text(n, &line));
            int from = 0, to = 0;
            require(text.line_highlight_range(n, &from, &to));
            const long long last = std::min<long long>(to, (long long)line.size() - 1);
            if (from <= last)
                marked += line.substr((size_t)from, (size_t)(last - from + 1));
        }
        require(folded(marked) == wanted);
    } while (search.older());
    require(seen == search.match_count());
    text.clear_highlight();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    size_t pos = 1;
    const size_t query_length = std::min<size_t>(data[0] % (max_query + 1), size - pos);
    const std::string query((const char*)data + pos, query_length);
    pos += query_length;
    if (pos >= size)
        return 0;
    const int columns = min_columns + data[pos++] % (max_columns - min_columns + 1);

    vorn_text_model text;
    text.compute_char_widths(fixed_pitch(), false);
    text.on_resize(columns * 10, 140);
    scrollback_search search(text);
    search.begin(query.data(), query.size());
    std::string last_piece = "x";
    int color = 0;
    size_t flooded = 0;
    int rewraps = 0;
    while (pos < size) {
        const uint8_t b = data[pos++];
        if (!(b & 0x80)) {
            const size_t n = std::min<size_t>((size_t)(b & 0x7F) + 1, size - pos);
            last_piece.assign((const char*)data + pos, n);
            pos += n;
            text.foreground = vorn_color(color % 6 * 40, 90, 200);
            color++;
            text.append_text(last_piece.data(), last_piece.size());
            continue;
        }
        const int arg = pos < size ? data[pos++] : 0;
        switch ((b & 0x7F) % op_count) {
        case op_step: {
            const bool done = search.step(arg % 2 ? SIZE_MAX : 1);
            // Reading the whole store plainly after every slice would make a flooded input slow.
            if (text.text_end() - text.kept_start() < 65536) {
                const size_t plain = plain_count(text, search.query());
                require(done ? search.match_count() == plain : search.match_count() <= plain);
            }
            break;
        }
        case op_rewrap:
            if (rewraps++ < max_rewraps)
                text.on_resize((min_columns + arg % (max_columns - min_columns + 1)) * 10, 140);
            break;
        case op_clear:
            text.clear_text();
            break;
        case op_older:
            search.older();
            break;
        case op_newer:
            search.newer();
            break;
        case op_drop:
            text.set_memory_ceiling(vorn_text_model::min_memory_ceiling);
            break;
        case op_flood:
            for (size_t added = 0; added < flood_limit && flooded < floods_limit;) {
                const vorn_text_model::text_place before = text.text_end();
                text.foreground = vorn_color(color % 6 * 40, 90, 200);
                color++;
                text.append_text(last_piece.data(), last_piece.size());
                // A piece that adds nothing (it starts with a NUL) would never end it.
                if (text.text_end() == before)
                    break;
                added += last_piece.size();
                flooded += last_piece.size();
            }
            break;
        case op_begin:
            search.begin(query.data(), query.size() - std::min<size_t>(query.size(), arg % 3));
            break;
        }
    }
    check_done(text, search);
    return 0;
}

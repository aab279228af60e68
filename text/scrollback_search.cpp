// scrollback_search: the query folded, storage blocks copied into one buffer each and searched
// with a case-folding Horspool scan, newest block first, and the text that arrives meanwhile.
#include "text/scrollback_search.h"

#include <algorithm>
#include <cstring>

namespace {

// Case folding over every byte value: ASCII letters to lower case. The store shows nothing above
// 126; a query byte there stands for the character the store shows for it.
struct fold_table {
    unsigned char to[256];
    fold_table() {
        for (int c = 0; c < 256; c++) {
            int shown = c >= 0x80 ? high_byte_table[c - 0x80] : c;
            if (shown >= 'A' && shown <= 'Z')
                shown += 'a' - 'A';
            to[c] = (unsigned char)shown;
        }
    }
};
const fold_table folded;

} // namespace

scrollback_search::scrollback_search(const vorn_text_model& store)
    : text(store), generation(store.store_generation()) {}

void scrollback_search::reset() {
    query_text.clear();
    needle.clear();
    kept.clear();
    total = 0;
    some_not_kept = false;
    older_done = true;
    newest_read = false;
    older_wanted = false;
    set_current(-1);
    buffer.clear();
    buffer.shrink_to_fit();
    spans.clear();
    spans.shrink_to_fit();
}

void scrollback_search::begin(const char* query, size_t length) {
    reset();
    if (!query)
        return;
    // A query is one line: lines of the store never hold a newline.
    if (const void* newline = memchr(query, '\n', length))
        length = (size_t)((const char*)newline - query);
    length = std::min(length, max_query_bytes);
    if (length == 0)
        return;
    query_text.assign(query, length);
    needle.resize(length);
    for (size_t i = 0; i < length; i++)
        needle[i] = (char)folded.to[(unsigned char)query[i]];
    // The window moves by how far the byte under its last position is from the query's end at
    // its nearest place before the last one, or by the whole query for a byte not in it.
    const size_t m = needle.size();
    for (size_t& s : skip)
        s = m;
    for (int c = 0; c < 256; c++)
        for (size_t j = 0; j + 1 < m; j++)
            if ((unsigned char)needle[j] == folded.to[c])
                skip[c] = m - 1 - j;
    restart();
}

void scrollback_search::restart() {
    kept.clear();
    total = 0;
    some_not_kept = false;
    older_wanted = false;
    set_current(-1);
    generation = text.store_generation();
    snapshot_end = text.text_end();
    new_end = new_from = snapshot_end;
    next_block = text.last_block();
    older_done = next_block < text.first_block();
    // An empty store has no newest block to read first: new text is read from its start.
    newest_read = older_done;
}

void scrollback_search::set_current(long index) {
    if (index == current_index)
        return;
    current_index = index;
    current_changed = true;
}

// ---------------------------------------------------------------- reading the store

void scrollback_search::collect(long block, text_place from, text_place to, size_t max) {
    size_t taken = 0;
    text.for_each_text_in_block(block, [&](text_place at, const char* bytes, int length) {
        text_place end = at + (text_place)length;
        if (end <= from)
            return true;
        if (at >= to || taken >= max)
            return false;
        if (at < from) {
            bytes += from - at;
            at = from;
        }
        end = std::min(end, to);
        const size_t n = std::min((size_t)(end - at), max - taken);
        spans.push_back({buffer.size(), at});
        buffer.append(bytes, n);
        taken += n;
        return true;
    });
}

void scrollback_search::collect_from(text_place from, text_place to, size_t max) {
    const size_t start = buffer.size();
    for (long b = (long)(from / vorn_text_model::block_places);
         b <= text.last_block() && buffer.size() - start < max; b++)
        collect(b, from, to, max - (buffer.size() - start));
}

vorn_text_model::text_place scrollback_search::place_at(size_t offset) const {
    // The last span starting at or before offset holds it.
    auto it = std::upper_bound(spans.begin(), spans.end(), offset,
                               [](size_t o, const span& s) { return o < s.offset; });
    const span& s = *(it - 1);
    return s.at + (text_place)(offset - s.offset);
}

template <class Found> void scrollback_search::find_in_buffer(size_t limit, Found&& found) const {
    const size_t m = needle.size();
    const size_t n = buffer.size();
    if (m == 0 || n < m)
        return;
    const unsigned char* t = (const unsigned char*)buffer.data();
    const unsigned char* q = (const unsigned char*)needle.data();
    const unsigned char* fold = folded.to;
    const unsigned char last = q[m - 1];
    for (size_t i = 0; i + m <= n && i < limit; i += skip[t[i + m - 1]]) {
        if (fold[t[i + m - 1]] != last)
            continue;
        size_t j = m - 1;
        while (j > 0 && fold[t[i + j - 1]] == q[j - 1])
            j--;
        if (j == 0)
            found(i);
    }
}

// One storage block, from the newest on: its matches are older than every match kept so far.
// A match that begins in it and ends in a later block is its own; one that ends after where the
// store ended when the search began is left to the reading of new text.
size_t scrollback_search::scan_older_block() {
    const long b = next_block--;
    const text_place origin = (text_place)b * vorn_text_model::block_places;
    const text_place from = std::max(text.kept_start(), origin);
    const text_place to = std::min(snapshot_end, origin + vorn_text_model::block_places);
    const size_t m = needle.size();
    buffer.clear();
    spans.clear();
    collect(b, from, to, SIZE_MAX);
    const size_t own = buffer.size();
    collect_from(origin + vorn_text_model::block_places, snapshot_end, m - 1);
    found_scratch.clear();
    find_in_buffer(own, [this](size_t offset) { found_scratch.push_back(place_at(offset)); });
    keep_older(found_scratch);
    if (!newest_read) {
        // New text is read from the last m - 1 bytes before where the store ended on.
        newest_read = true;
        if (own >= m - 1)
            new_from = m > 1 ? place_at(own - (m - 1)) : snapshot_end;
        else
            new_from = b > text.first_block()
                           ? std::max(text.kept_start(), origin - vorn_text_model::block_places)
                           : from;
    }
    if (next_block < text.first_block())
        older_done = true;
    return std::max<size_t>(own, 1);
}

void scrollback_search::keep_older(const std::vector<text_place>& found) {
    for (size_t i = found.size(); i-- > 0;) {
        total++;
        if (kept.size() < max_kept_matches)
            kept.push_back(found[i]);
        else
            some_not_kept = true;
    }
    if (current_index < 0 && !kept.empty())
        set_current(0);
    if (older_wanted && current_index + 1 < (long)kept.size()) {
        older_wanted = false;
        set_current(current_index + 1);
    }
}

// Text that arrived since the last read: its matches are the newest.
void scrollback_search::scan_new_text() {
    const text_place end = text.text_end();
    if (end <= new_end)
        return;
    const size_t m = needle.size();
    buffer.clear();
    spans.clear();
    collect_from(std::max(new_from, text.kept_start()), end, SIZE_MAX);
    if (buffer.empty()) {
        new_end = new_from = end;
        return;
    }
    found_scratch.clear();
    find_in_buffer(buffer.size(), [&](size_t offset) {
        // Matches that end before new_end were found before.
        if (place_at(offset + m - 1) >= new_end)
            found_scratch.push_back(place_at(offset));
    });
    for (text_place at : found_scratch) {
        kept.push_front(at);
        total++;
        if (current_index >= 0)
            current_index++;
        if (kept.size() > max_kept_matches) {
            kept.pop_back();
            some_not_kept = true;
        }
    }
    if (current_index >= (long)kept.size())
        set_current((long)kept.size() - 1);
    if (current_index < 0 && !kept.empty())
        set_current(0);
    new_end = end;
    if (m == 1)
        new_from = end;
    else if (buffer.size() >= m - 1)
        new_from = place_at(buffer.size() - (m - 1));
}

// Matches in lines the ceiling dropped go; with matches counted but not kept, the count can no
// longer be told, so the search starts over.
void scrollback_search::prune_dropped() {
    const text_place start = text.kept_start();
    if (kept.empty() || kept.back() >= start)
        return;
    if (some_not_kept) {
        restart();
        return;
    }
    while (!kept.empty() && kept.back() < start) {
        kept.pop_back();
        total--;
    }
    if (current_index >= (long)kept.size())
        set_current((long)kept.size() - 1);
}

bool scrollback_search::step(size_t budget_bytes) {
    if (!active())
        return true;
    if (text.store_generation() != generation)
        restart();
    prune_dropped();
    if (newest_read)
        scan_new_text();
    size_t read = 0;
    while (!older_done && (read == 0 || read < budget_bytes)) {
        if (next_block < text.first_block()) {
            older_done = true;
            break;
        }
        read += scan_older_block();
    }
    return older_done;
}

// ---------------------------------------------------------------- stepping through matches

bool scrollback_search::older() {
    if (current_index < 0)
        return false;
    if (current_index + 1 < (long)kept.size()) {
        set_current(current_index + 1);
        return true;
    }
    older_wanted = !older_done;
    return false;
}

bool scrollback_search::newer() {
    older_wanted = false;
    if (current_index <= 0)
        return false;
    set_current(current_index - 1);
    return true;
}

bool scrollback_search::current_match(text_place* at, int* length) const {
    if (current_index < 0 || current_index >= (long)kept.size())
        return false;
    *at = kept[(size_t)current_index];
    *length = (int)needle.size();
    return true;
}

bool scrollback_search::take_current_changed() {
    const bool changed = current_changed;
    current_changed = false;
    return changed;
}

std::string scrollback_search::status_text() const {
    if (!active() || (total == 0 && !older_done))
        return std::string();
    return search_count_text(current(), total);
}

std::string search_count_text(size_t current, size_t count) {
    if (count == 0 || current == 0)
        return "No match";
    return "Match " + std::to_string(current) + " of " + std::to_string(count);
}

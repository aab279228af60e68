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
    buffer.reset();
    buffer_size = buffer_used = 0;
    pieces.clear();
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
    auto letter = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
    first_byte = (unsigned char)needle.front();
    last_byte = (unsigned char)needle.back();
    first_or = letter(first_byte) ? 0x20 : 0;
    last_or = letter(last_byte) ? 0x20 : 0;
    restart();
}

void scrollback_search::restart() {
    current_unseen = false;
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

void scrollback_search::empty_buffer() {
    buffer_used = 0;
    pieces.clear();
}

void scrollback_search::collect(long block, text_place from, text_place to, size_t max) {
    // Room for the whole block (or max): grown by doubling, never shrunk while the search lasts.
    const size_t room = std::min<size_t>(max, vorn_text_model::block_places);
    if (buffer_size - buffer_used < room) {
        const size_t size = std::max(buffer_used + room, 2 * buffer_size);
        std::unique_ptr<char[]> grown(new char[size]);
        if (buffer_used)
            memcpy(grown.get(), buffer.get(), buffer_used);
        buffer = std::move(grown);
        buffer_size = size;
    }
    const size_t bytes = text.copy_block_text(block, from, to, room, buffer.get() + buffer_used);
    if (bytes > 0)
        pieces.push_back({buffer_used, bytes, block, from, to});
    buffer_used += bytes;
}

void scrollback_search::collect_from(text_place from, text_place to, size_t max) {
    const size_t start = buffer_used;
    for (long b = (long)(from / vorn_text_model::block_places);
         b <= text.last_block() && buffer_used - start < max; b++)
        collect(b, from, to, max - (buffer_used - start));
}

// Places are found only for what matched: a block is walked again for them, which a search that
// finds nothing never does.
void scrollback_search::places_of(const std::vector<size_t>& offsets,
                                  std::vector<text_place>* places) {
    places->resize(offsets.size());
    size_t i = 0;
    for (const piece& p : pieces) {
        piece_offsets.clear();
        const size_t first = i;
        for (; i < offsets.size() && offsets[i] < p.offset + p.bytes; i++)
            piece_offsets.push_back(offsets[i] - p.offset);
        if (!piece_offsets.empty())
            text.place_block_text(p.block, p.from, p.to, piece_offsets.data(), piece_offsets.size(),
                                  places->data() + first);
    }
    for (; i < offsets.size(); i++)
        (*places)[i] = text.text_end();
}

vorn_text_model::text_place scrollback_search::place_at(size_t offset) {
    std::vector<text_place> one;
    places_of({offset}, &one);
    return one.front();
}

bool scrollback_search::matches_at(const unsigned char* t) const {
    const unsigned char* q = (const unsigned char*)needle.data();
    for (size_t j = 1; j + 1 < needle.size(); j++)
        if (folded.to[t[j]] != q[j])
            return false;
    return true;
}

// Sixteen places at a time are tried by their first and last bytes at once (the case bit ORed
// into letters); the few where both agree are compared whole. A miss reads each byte about
// twice, with no branch per byte.
template <class Found> void scrollback_search::find_in_buffer(size_t limit, Found&& found) const {
    typedef unsigned char bytes16 __attribute__((vector_size(16)));
    const size_t m = needle.size();
    const size_t n = buffer_used;
    if (m == 0 || n < m)
        return;
    limit = std::min(limit, n - m + 1); // places where a whole match fits
    const unsigned char* t = (const unsigned char*)buffer.get();
    bytes16 first_want, last_want, first_bit, last_bit;
    for (int k = 0; k < 16; k++) {
        first_want[k] = first_byte;
        last_want[k] = last_byte;
        first_bit[k] = first_or;
        last_bit[k] = last_or;
    }
    size_t i = 0;
    for (; i + 16 <= limit; i += 16) {
        bytes16 a, b;
        memcpy(&a, t + i, 16);
        memcpy(&b, t + i + m - 1, 16);
        const bytes16 both =
            (bytes16)(((a | first_bit) == first_want) & ((b | last_bit) == last_want));
        uint64_t halves[2];
        memcpy(halves, &both, 16);
        if ((halves[0] | halves[1]) == 0)
            continue;
        for (size_t k = 0; k < 16; k++)
            if (both[k] && matches_at(t + i + k))
                found(i + k);
    }
    for (; i < limit; i++)
        if ((t[i] | first_or) == first_byte && (t[i + m - 1] | last_or) == last_byte &&
            matches_at(t + i))
            found(i);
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
    empty_buffer();
    collect(b, from, to, SIZE_MAX);
    const size_t own = buffer_used;
    collect_from(origin + vorn_text_model::block_places, snapshot_end, m - 1);
    found_offsets.clear();
    find_in_buffer(own, [this](size_t offset) { found_offsets.push_back(offset); });
    places_of(found_offsets, &found_places);
    keep_older(found_places);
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
    if (current_index < 0 && !kept.empty()) {
        set_current(0);
        current_unseen = true;
    }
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
    empty_buffer();
    // Matches that end before new_end were found before: those ending in the new text count.
    collect_from(std::max(new_from, text.kept_start()), new_end, SIZE_MAX);
    const size_t old_bytes = buffer_used;
    collect_from(new_end, end, SIZE_MAX);
    if (buffer_used == 0) {
        new_end = new_from = end;
        return;
    }
    found_offsets.clear();
    find_in_buffer(buffer_used, [&](size_t offset) {
        if (offset + m - 1 >= old_bytes)
            found_offsets.push_back(offset);
    });
    places_of(found_offsets, &found_places);
    for (text_place at : found_places) {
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
    // The newest match is current unless one was looked at: a first match found in this step
    // gives way to a newer one.
    if ((current_index < 0 || current_unseen) && !kept.empty()) {
        set_current(0);
        current_unseen = true;
    }
    new_end = end;
    if (m == 1)
        new_from = end;
    else if (buffer_used >= m - 1)
        new_from = place_at(buffer_used - (m - 1));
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
    size_t read = 0;
    while (!older_done && (read == 0 || read < budget_bytes)) {
        if (next_block < text.first_block()) {
            // The ceiling took the rest. When it took even the newest text there was, reading
            // new text starts where that ended (what is kept of it starts later).
            older_done = true;
            if (!newest_read) {
                newest_read = true;
                new_from = snapshot_end;
            }
            break;
        }
        read += scan_older_block();
    }
    // Then what arrived since the search began or last read it, once the newest block was read
    // (a step that finishes has read the store to its end).
    if (newest_read)
        scan_new_text();
    return older_done;
}

// ---------------------------------------------------------------- stepping through matches

bool scrollback_search::older() {
    current_unseen = false;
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
    current_unseen = false;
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
    current_unseen = false;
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

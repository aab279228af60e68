// scrollback_search: finding text in a scrollback store a slice at a time, newest match first.
#pragma once

#include "text/vorn_text_model.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// Searches the text of a vorn_text_model as it is shown: colors dropped, case ignored (ASCII),
// wrapped lines joined (a match may go on over a wrap, or over a color change), every line ended
// by its newline. Only the kept lines are searched; the oldest matches go when the ceiling drops
// their lines, and text that arrives while a search is open is searched too.
//
// A search reads the store in slices so that a long scrollback never stalls the window: begin()
// takes the query, and each step() reads about as many bytes as it is given, starting with the
// newest storage block, until the whole store was read. Matches are numbered from the newest
// (1) on; the first one found becomes the current match.
class scrollback_search {
  public:
    using text_place = vorn_text_model::text_place;
    // A query longer than this is cut: it is typed into a one-line field.
    static constexpr size_t max_query_bytes = 256;
    // Matches kept for stepping through: the newest ones, 8 bytes each, so at most 8 MiB for a
    // query found nearly everywhere. Matches beyond them are still counted.
    static constexpr size_t max_kept_matches = size_t(1) << 20;
    // What a step reads when not told otherwise: four storage blocks, a few milliseconds.
    static constexpr size_t default_step_bytes = 4 * arena_block_bytes;

    // The store must outlive the search.
    explicit scrollback_search(const vorn_text_model& text);

    // Starts a search for the query, up to its first newline (bytes 0x80-0xFF stand for what
    // the store shows for them); an empty query ends the search.
    void begin(const char* query, size_t length);
    void begin(const std::string& query) { begin(query.data(), query.size()); }
    // Forgets the query and every match.
    void reset();
    // Reads at least one storage block of what is left, and the text that arrived since the last
    // step; stops once budget_bytes were read. True when the whole store has been read (the
    // text that keeps arriving is read by every later step).
    bool step(size_t budget_bytes = default_step_bytes);
    bool active() const { return !needle.empty(); }
    bool done() const { return !active() || older_done; }
    // Whether a step would read anything: store left to read, text that arrived since the last
    // step, or a store rewrapped or cleared since (the search then starts again).
    bool has_work() const {
        return active() &&
               (!older_done || text.store_generation() != generation || text.text_end() > new_end);
    }
    const std::string& query() const { return query_text; }

    // Matches found so far (all of them once done), and the number of the current one (1 for the
    // newest; 0 without one).
    size_t match_count() const { return total; }
    size_t current() const { return current_index < 0 ? 0 : (size_t)current_index + 1; }
    // The next older or newer match becomes current; false when there is none (yet). An older
    // one asked for before the search found it becomes current when a step finds it.
    bool older();
    bool newer();
    // Where the current match starts and how many bytes it takes; false without one.
    bool current_match(text_place* at, int* length) const;
    // Whether the current match changed (or went) since this was last asked.
    bool take_current_changed();
    // "Match 3 of 17", "No match" once the store was read without one, "" while none is found.
    std::string status_text() const;

  private:
    void restart();
    void prune_dropped();
    // Copies the text of block with places in [from, to) into the buffer, at most max bytes.
    void collect(long block, text_place from, text_place to, size_t max);
    // Copies up to max bytes of text from place `from` on (before `to`), over blocks.
    void collect_from(text_place from, text_place to, size_t max);
    // The places of buffer offsets (ascending); one offset's place.
    void places_of(const std::vector<size_t>& offsets, std::vector<text_place>* places);
    text_place place_at(size_t offset);
    // Calls found(offset) for every match in the buffer starting before limit.
    template <class Found> void find_in_buffer(size_t limit, Found&& found) const;
    bool matches_at(const unsigned char* t) const;
    size_t scan_older_block();
    void scan_new_text();
    void keep_older(const std::vector<text_place>& found);
    void empty_buffer();
    void set_current(long index);

    const vorn_text_model& text;
    std::string query_text;
    std::string needle; // the query folded to lower case
    // Its first and last bytes, and what is ORed into a byte before comparing it with them: the
    // lower-case bit for a letter, so that both cases compare equal, nothing for other bytes.
    unsigned char first_byte = 0, last_byte = 0;
    unsigned char first_or = 0, last_or = 0;
    uint64_t generation; // of the store when the search began
    // Older text: blocks from next_block down are still to be read; the text read ends before
    // `snapshot_end`, where the store ended when the search began.
    long next_block = 0;
    text_place snapshot_end = 0;
    bool older_done = true;
    bool newest_read = false;
    // Newer text: read up to new_end; a new read starts at new_from, far enough back for a match
    // that ends after new_end.
    text_place new_end = 0;
    text_place new_from = 0;

    std::deque<text_place> kept; // newest first
    size_t total = 0;
    bool some_not_kept = false;
    long current_index = -1;
    bool current_changed = false;
    // The current match was chosen by the search itself and nobody asked for it yet.
    bool current_unseen = false;
    bool older_wanted = false;

    // The text being read, copied out of its runs (a block's and a little more, or what arrived
    // since the last step), and what each copy was taken from, for the places of matches.
    struct piece {
        size_t offset;
        size_t bytes;
        long block;
        text_place from, to;
    };
    std::unique_ptr<char[]> buffer;
    size_t buffer_size = 0;
    size_t buffer_used = 0;
    std::vector<piece> pieces;
    std::vector<size_t> found_offsets;
    std::vector<size_t> piece_offsets;
    std::vector<text_place> found_places;
};

// The count beside the search field: "Match 3 of 17", or "No match".
std::string search_count_text(size_t current, size_t count);

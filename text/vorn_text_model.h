// vorn_text_model: the scrollback store of a text control: colored runs, display lines, word
// wrap to the control width, and the scroll position. No toolkit code; the control paints from it.
#pragma once

#include "hud/glyph_table.h"
#include "hud/vorn_color.h"
#include "util/object_pool.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One display line. Its text is not copied: the line names where it starts in the model's store
// of appended runs (a run's header and a byte offset into the run's text) and how many bytes it
// takes from there, so a line costs this record alone. A line never holds a newline.
struct vorn_textctrl_line {
    // Header of the run holding the line's first byte; null for a line no text reached yet.
    const char* run;
    int length; // bytes
    int width;  // pixels: the sum of the character widths
    uint16_t offset;
    // 1 once a newline of the text ended the line; 0 for a wrapped or still open line.
    uint8_t hard_end;
    uint8_t in_use;
};

// What a run was received as, kept with it for saved logs: its color as RGB, and the color code
// and attribute flags of the escape sequences that chose it.
struct vorn_run_style {
    // A flag of its own beside the escape sequences' attributes: text shown but never written to
    // a saved log (the debug fill).
    static constexpr int not_logged = 0x40000000;
    int rgb = 0;
    int code = 0;
    int flags = 0;
};

// A piece of a line in one color, as the line walk hands it out.
struct vorn_text_piece {
    const char* text;
    int length;
    vorn_color color;
};

// The normalised selection (end inclusive) and the two ends of a drag. Offsets count bytes from
// the start of a line.
struct vorn_text_selection {
    int selection_active = 0;
    int sel_start_line = 0;
    int sel_start_offset = 0;
    int sel_end_line = 0;
    int sel_end_offset = 0;
    int anchor_line = 0;
    int anchor_offset = 0;
    int cursor_line = 0;
    int cursor_offset = 0;
};

// A stretch of text marked on screen in the selection's colors without being the selection (a
// match of a search): nothing is copied, and a click leaves it alone. Offsets as in a selection,
// the end inclusive.
struct vorn_text_highlight {
    int active = 0;
    int start_line = 0;
    int start_offset = 0;
    int end_line = 0;
    int end_offset = 0;
};

// Where the two parts of a split view lie, in the control's rows. While the view is held the
// lower part shows the newest lines and the upper part the lines the player scrolled to, with a
// divider between them; `shown` is false for a view that shows one part only.
struct vorn_view_split {
    bool shown = false;
    int upper_height = 0; // rows 0 .. upper_height - 1: the held view
    int divider_top = 0;  // the divider's first row
    int lower_top = 0;    // rows lower_top .. the bottom: the newest lines
    int upper_lines = 0;  // whole lines the upper part holds
    int tail_lines = 0;   // lines the lower part shows
};

// Bytes 0x80-0xFF are shown as the printable ASCII character at index byte - 0x80.
extern const unsigned char high_byte_table[128];

class vorn_text_model {
  public:
    // Longest run one append stores; what follows in the same call is dropped (its columns still
    // count for tab stops). Callers hand over at most a few hundred bytes at a time.
    static constexpr int max_run_chars = 5999;
    // The line table grows by this many entries and never shrinks.
    static constexpr int line_table_step = 65536;
    // A line that never ends is still cut after this many bytes (and so on), wrapped or not, so
    // that text with no newline at all is dropped at the ceiling like any other. In a wrapped
    // pane only text with no break the width finds gets that far: bytes without width, or a pane
    // narrower than one glyph.
    static constexpr int max_unwrapped_line_bytes = 8192;
    // Tabs stop every this many columns.
    static constexpr int tab_stop = 8;
    // Size of a control before its owner lays it out.
    static constexpr int initial_width = 20;
    static constexpr int initial_height = 20;
    // Visible line count reported when the font has no height (nothing sensible can be drawn).
    static constexpr int fallback_visible_lines = 20;
    // Without a ceiling of its own the scrollback keeps everything until a clear.
    static constexpr size_t no_memory_ceiling = SIZE_MAX;
    // Past its ceiling the scrollback drops its oldest lines until it is this fraction of the
    // ceiling below it: large blocks at long intervals, never a line at a time.
    static constexpr int drop_fraction = 8;
    // A line record and a run header as memory_use counts them.
    static constexpr size_t line_record_bytes = sizeof(vorn_textctrl_line);
    static constexpr size_t raw_run_header_bytes = 4;

    explicit vorn_text_model(size_t memory_ceiling = no_memory_ceiling);
    ~vorn_text_model();
    vorn_text_model(const vorn_text_model&) = delete;
    vorn_text_model& operator=(const vorn_text_model&) = delete;

    // Held by append_text, clear_text and rewrap_all, and by for_each_visible_line; the painter may
    // also hold it around a whole paint (it is recursive). The scroll operations, the selection
    // and the colors are used without it: every caller runs on the GUI thread.
    std::recursive_mutex lock;

    // --- text ---
    // Appends a NUL-terminated byte string in `foreground`, marked with `style`. Newlines end
    // lines, carriage returns stay (zero width) and reset the tab column, tabs become spaces to
    // the next stop, bytes 0x80-0xFF go through high_byte_table. Where that changed the text
    // (or leading newlines or the rest of an overlong run were dropped), the bytes as received
    // are kept beside it for saved logs. A null text is ignored.
    void append_text(const char* text);
    // The same for length bytes of text (a NUL among them ends it, as it ends a string).
    void append_text(const char* text, size_t length);
    // Forgets all text; the next append drops its leading newlines again.
    void clear_text();
    // Whether the next append drops its leading newlines, and setting it again for an owner
    // that hands one run of text over in several appends.
    bool skipping_leading_newlines() const { return skip_leading_newlines != 0; }
    void skip_leading_newlines_again() { skip_leading_newlines = 1; }
    // Rebuilds every line from the raw runs for the current width.
    void rewrap_all();
    // How many times rewrap_all ran, for figures and for checking that nothing rewraps in vain.
    long rewrap_count() const { return rewraps; }
    // Changes whenever lines already made may have changed: every rewrap and every clear.
    uint64_t layout_generation() const { return layout_changes; }

    // --- measuring ---
    // char_width from the glyph widths (0 for bytes without a glyph), line_height from the glyph
    // of "f", one pixel less when the character's compact font setting is on.
    void compute_char_widths(const glyph_table& glyphs, bool compact_mode);
    // compute_char_widths, then rewrap_all; nothing at all when the lines are already wrapped for
    // this generation of glyphs and this compact setting.
    void set_font(const glyph_table& glyphs, bool compact_mode);
    const int* char_width() const { return char_widths; }
    int line_height() const { return height_of_line; }

    // --- geometry ---
    // The control's new size: rewraps when the width differs from the width last laid out, and
    // asks for a repaint in every case.
    void on_resize(int width, int height);
    int control_width() const { return width_px; }
    int control_height() const { return height_px; }
    int laid_out_width() const { return laid_out; }

    // --- colors ---
    void set_text_colors(vorn_color new_foreground, vorn_color new_background);
    vorn_color foreground = color_white; // color of text appended next
    vorn_run_style style;                // what text appended next was received as
    vorn_color background = color_black; // what the control is filled with (flashes animate it)
    vorn_color base_background = color_black; // background to return to after a flash

    // --- flags set by the owner ---
    int view_held = 0;    // new lines leave bottom_line alone
    int top_anchored = 0; // bottom_line names the top line of the view and new lines never move it
    int wrap_enabled = 1;
    // While the view is held, its lower part shows the newest lines (see split_layout).
    int split_when_held = 0;

    // --- the split view ---
    // The lower part takes a third of the lines, at least split_min_tail_lines of them; the
    // divider between the parts is split_divider_rows high. A pane too low for the lower part and
    // one whole line above it shows the held view alone.
    static constexpr int split_tail_fraction = 3;
    static constexpr int split_min_tail_lines = 3;
    static constexpr int split_divider_rows = 3;
    // The parts as they show now: split while split_when_held and view_held are set, the view is
    // bottom-anchored and the pane is high enough.
    vorn_view_split split_layout() const;
    // Lines the view's own part holds: the upper part's while split, else get_visible_line_count.
    // Scrolling moves the view by pages of this size.
    int get_view_line_count() const;
    // Which part a pixel row belongs to: upper_part for the rows above the lower part (the whole
    // pane when it is not split), lower_part from the lower part's first row down.
    enum view_part { upper_part = 0, lower_part = 1 };
    view_part part_at(int y) const;
    // The lines part shows, first to last (they may show only partly); false when none does.
    bool part_lines(view_part part, int* first, int* last) const;
    // Where line n's top is drawn in part, as for_each_visible_line draws it; false when it does
    // not show there.
    bool line_top_in_part(view_part part, int n, int* top) const;

    // --- memory ---
    // Bytes the scrollback holds: its text with the run headers and the records of the lines
    // it keeps.
    size_t memory_use() const {
        return (size_t)arena_used_total + (size_t)raw_count * raw_run_header_bytes +
               (size_t)(last_line - first_kept + 1) * line_record_bytes;
    }
    size_t memory_ceiling() const { return ceiling; }
    // A new ceiling (at least min_memory_ceiling); a scrollback above it drops at once.
    void set_memory_ceiling(size_t bytes);
    static constexpr size_t min_memory_ceiling = 64 * 1024;
    // Lines dropped from the front since the last clear (numbers are never reused until then).
    long dropped_line_count() const { return first_kept; }
    // Called after the oldest lines were dropped to stay within the ceiling, with how many.
    std::function<void(int lines)> front_dropped;

    // --- lines ---
    // Lines below first_line() were dropped to stay within the memory ceiling; line() is null
    // for them. Numbers are never reused until a clear, so a kept line keeps its number.
    int first_line() const { return first_kept; }
    int current_line() const { return last_line; }
    int bottom_line() const { return view_line; }
    int line_capacity() const { return capacity; }
    // Line n, or null outside the table or for a line never used.
    const vorn_textctrl_line* line(int n) const;
    // Bytes in line n (0 for a missing line).
    int line_length(int n) const;
    // Appends the bytes of line n to out; false (nothing appended) for a missing line.
    bool line_text(int n, std::string* out) const;
    // Calls visit(const vorn_text_piece&) for each part of the line in one run, in order; empty
    // parts are skipped. A null line has none.
    template <class Visit> void for_each_piece(const vorn_textctrl_line* l, Visit&& visit) const;
    // One raw run as appended (tabs expanded, newlines inside); text is NUL-terminated.
    struct raw_run {
        const char* text;
        int length;
        vorn_color color;
        const char* header; // where the run starts in the store
        int skipped;        // bytes of the run before text (the head of a run partly dropped)
        vorn_run_style style;
        // The bytes as received: the text itself unless appending changed them. The head of a
        // run partly dropped gives its shown text.
        const char* received;
        int received_length;
        int stored; // bytes of the store the run's text takes, terminator and received copy too
    };
    // Calls visit(const raw_run&) for every raw run, oldest first.
    template <class Visit> void for_each_raw_run(Visit&& visit) const;
    bool has_raw_runs() const { return raw_count > 0; }
    long run_count() const { return raw_count; }
    // Bytes of run text held (raw runs and their terminators), for memory figures.
    long text_bytes() const { return arena_used_total; }

    // --- places in the text, for searching it ---
    // A byte of the store as one number that grows with the text: its storage block, counted
    // since the last clear (a dropped block keeps its number), times block_places, plus the
    // byte's offset in the block. A rewrap keeps every place; a clear starts them over and
    // changes store_generation.
    using text_place = uint64_t;
    static constexpr text_place block_places = arena_block_bytes;
    uint64_t store_generation() const { return clears; }
    // The place of the first kept byte (a drop moves it on) and the place after the last one.
    text_place kept_start() const;
    text_place text_end() const;
    // Storage blocks first_block() .. last_block() hold the kept text (none: last < first).
    long first_block() const { return blocks_dropped; }
    long last_block() const { return blocks_dropped + (long)arena_blocks.size() - 1; }
    // Calls visit(text_place at, const char* text, int length) for the kept text of each run in
    // storage block `block`, oldest first, until it returns false; runs without text are skipped.
    template <class Visit> void for_each_text_in_block(long block, Visit&& visit) const;
    // Copies the kept text of storage block `block` with places in [from, to), at most max bytes
    // (out has room for them), to out, the runs joined; returns the bytes copied. One pass over
    // the block's runs that reads their lengths alone: what a search reads a block with.
    size_t copy_block_text(long block, text_place from, text_place to, size_t max, char* out) const;
    // The places of bytes of that copy: offsets (ascending, counted from the copy's start) to
    // places (text_end() for an offset past the copy).
    void place_block_text(long block, text_place from, text_place to, const size_t* offsets,
                          size_t count, text_place* places) const;
    // The line showing the byte at `at` and its offset in that line; false for a place no kept
    // line shows (a newline, dropped text, a place past the end).
    bool locate(text_place at, int* line_index, int* offset) const;

    // --- the highlight ---
    // Marks length bytes of text from the byte at `at` (a match may go on over wrapped lines);
    // it keeps marking the same text over rewraps, and goes with a clear or when its lines drop.
    // False (nothing marked) for a place no line shows.
    bool set_highlight(text_place at, int length);
    void clear_highlight();
    const vorn_text_highlight& highlight() const { return marked; }
    // Highlighted offsets of line n, `to` inclusive (INT_MAX when the rest of the line is).
    bool line_highlight_range(int n, int* from, int* to) const;

    // Calls draw(line_index, line_or_null, top_y) for every line that shows, under `lock`:
    // bottom-up from bottom_line, or top-down from it when top_anchored. A split view gives the
    // upper part's lines first, then the lower part's.
    template <class Draw> void for_each_visible_line(Draw&& draw);

    // --- scrolling ---
    // Control height / line height, at least 1; fallback_visible_lines (logged) without a font.
    int get_visible_line_count() const;
    void scroll_to_line(int n);
    // The scroll bar speaks of the top line, counted from first_line(): returns the line
    // scroll_to_line was given.
    int scroll_to_offset(int n);
    // The scroll bar's position and range, counted from first_line().
    void get_scroll_range(int* first, int* last, int* page) const;

    // --- selection ---
    vorn_text_selection selection;
    void clear_selection();
    // The character under a pixel position, in the part under it; (current_line, 0) for a
    // missing line.
    void translate_xy_to_line_and_offset(int x, int y, int* line_index, int* offset) const;
    // The same as the given part maps the position, wherever the pointer is: a drag stays in the
    // part it began in. Above or below the upper part the lines go on as if it were higher; the
    // lower part ends at its first and last lines.
    void translate_in_part(view_part part, int x, int y, int* line_index, int* offset) const;
    // Selected offsets of line n, `to` inclusive (INT_MAX when the rest of the line is); false
    // when nothing of it is selected.
    bool line_selection_range(int n, int* from, int* to) const;
    // The selected text: wrapped pieces joined directly, a "\n" after each selected line that a
    // newline ended, none after the last. False (logged, out untouched) if a line is missing.
    bool selection_text(std::string* out) const;

    // Called wherever the control has to be painted again; may be empty.
    std::function<void()> repaint_request;

    // --- the wrap step (exposed for tests and for the control) ---
    struct break_position {
        const char* run; // header of the run holding the first byte of the lower line
        int run_offset;  // that byte within the run's text
        int offset;      // bytes that stay on the upper line
        int width;       // pixels of the line up to the break
    };
    // Where line l must be broken for width w; false when it need not or cannot be (its first
    // character alone reaches w).
    bool find_break_position(const vorn_textctrl_line* l, int w, break_position* at) const;

  private:
    vorn_textctrl_line* line_at(int n);
    // Lays out length bytes of the run at header whose text starts at text, from byte skipped.
    void add_run_to_lines(const char* header, const char* text, int skipped, int length);
    void append_segment(const char* header, const char* text, const char* piece, int length);
    void calc_break_position(vorn_textctrl_line* line);
    // Opens the next line, starting at byte offset of the run at header.
    void next_line(const char* header, int offset);
    // Empties every line record from the first kept one on.
    void forget_lines();
    void request_repaint();
    // Drops the oldest lines (and the text only they used) until the scrollback is a
    // drop_fraction of the ceiling below it; nothing while it is within the ceiling.
    void keep_within_ceiling();
    void drop_front_lines(int cut);
    char* arena_reserve(int bytes);
    void arena_reset();
    int palette_slot(const vorn_color& color, const vorn_run_style& style);
    // Decodes the raw run whose header starts at p; returns the byte after it, which is the next
    // run's header or the link to the next storage block.
    const char* read_raw_run(const char* p, raw_run* run) const;
    // The header of the run that follows the one ending at p (the link followed).
    static const char* follow_link(const char* p);
    // Calls step(header, run, from, n) for each part of line l in one run: n bytes of the run's
    // text from byte from. A step that returns false ends the walk.
    template <class Step> void walk_line(const vorn_textctrl_line* l, Step&& step) const;
    template <class Take>
    void walk_block_text(long block, text_place from, text_place to, size_t max, Take&& take) const;
    // The place of a byte of the store (the text of a kept run).
    text_place place_of(const char* byte) const;
    // The place where line n starts (the byte after the end of its run when it starts at one).
    text_place line_start_place(int n) const;
    // The highlight in lines again, from where its text lies (after a rewrap).
    void relocate_highlight();
    // The lines and offsets of length bytes from (line, offset), over wrapped lines.
    void mark_from(int line_index, int offset, int length);

    int char_widths[256] = {};
    int height_of_line = 0;
    // What set_font last measured and wrapped for; applied is false until then, and again after
    // compute_char_widths alone (its widths may not be the ones the lines were wrapped with).
    struct applied_font {
        bool applied = false;
        uint64_t generation = 0;
        bool compact = false;
    } font_in_use;
    long rewraps = 0;
    uint64_t layout_changes = 0;
    uint64_t clears = 0;
    int width_px = initial_width;
    int height_px = initial_height;
    int laid_out = -1;

    int view_line = 0;
    int last_line = 0;
    int first_kept = 0;
    size_t ceiling = no_memory_ceiling;
    size_t drop_above = no_memory_ceiling;
    // Where the kept text starts inside the first storage block after a drop (the text before it
    // belonged to dropped lines): a run's header and an offset into its text. Null when the first
    // block is kept whole.
    const char* kept_run = nullptr;
    int kept_offset = 0;
    // Storage blocks given back from the front since the last clear: the number of the first.
    long blocks_dropped = 0;
    // The highlight, and the text it marks (kept for a rewrap).
    vorn_text_highlight marked;
    text_place marked_at = 0;
    int marked_length = 0;
    int tab_column = 0;
    int skip_leading_newlines = 1;
    // The record of line last_line, so that an append does not look it up for every piece.
    vorn_textctrl_line* open_line = nullptr;

    // The line table: blocks of line_table_step records that never move once made, so `tail`
    // pointers into them stay valid as the table grows.
    std::vector<std::unique_ptr<vorn_textctrl_line[]>> line_blocks;
    int capacity = 0;
    int highest_used = -1; // highest line index ever made

    // The raw runs live in large blocks owned here, back to back: a 4-byte header (length, and
    // the slot of the color in `palette`, or wide_color_slot when the 12 bytes of the color
    // follow the header), the text, a NUL. A block that is full ends in a link: a zero header
    // and the address of the next block, so a line's walk crosses blocks without a lookup. An
    // append copies its run once and takes no allocation of its own; only clear_text and drops
    // give blocks back (for reuse by any store).
    std::vector<char*> arena_blocks;
    std::vector<int> arena_block_used; // bytes used in each block
    int arena_top = 0;                 // bytes used in the last block
    long arena_used_total = 0;
    long raw_count = 0;
    // The colors and styles runs were appended in: a scrollback shows a handful, so most run
    // headers name theirs in two bytes instead of twenty-four.
    struct palette_entry {
        vorn_color color;
        vorn_run_style style;
    };
    std::vector<palette_entry> palette;
    int palette_last = -1; // slot found last, tried first
};

template <class Visit> void vorn_text_model::for_each_raw_run(Visit&& visit) const {
    for (size_t b = 0; b < arena_blocks.size(); b++) {
        const char* p = arena_blocks[b];
        const char* end = p + (b + 1 == arena_blocks.size() ? arena_top : arena_block_used[b]);
        // After a drop the first block may start with text of dropped lines.
        if (b == 0 && kept_run)
            p = kept_run;
        while (p < end) {
            raw_run run;
            const char* const header = p;
            p = read_raw_run(p, &run);
            if (header == kept_run) {
                run.text += kept_offset;
                run.length -= kept_offset;
                run.skipped = kept_offset;
                run.received = run.text;
                run.received_length = run.length;
            }
            visit(run);
        }
    }
}

template <class Step>
void vorn_text_model::walk_line(const vorn_textctrl_line* l, Step&& step) const {
    if (!l || !l->run || l->length <= 0)
        return;
    const char* p = l->run;
    int offset = l->offset;
    int left = l->length;
    while (left > 0) {
        raw_run run;
        const char* next = read_raw_run(p, &run);
        const int n = run.length - offset < left ? run.length - offset : left;
        if (n > 0 && !step(p, run, offset, n))
            return;
        left -= n > 0 ? n : 0;
        if (left <= 0)
            return;
        p = follow_link(next);
        offset = 0;
    }
}

template <class Visit>
void vorn_text_model::for_each_piece(const vorn_textctrl_line* l, Visit&& visit) const {
    walk_line(l, [&visit](const char*, const raw_run& run, int from, int n) {
        visit(vorn_text_piece{run.text + from, n, run.color});
        return true;
    });
}

template <class Draw> void vorn_text_model::for_each_visible_line(Draw&& draw) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    const int lh = height_of_line;
    if (lh < 1)
        return;
    if (top_anchored) {
        if (height_px <= 0)
            return;
        int y = 0;
        for (int n = view_line < 0 ? 0 : view_line; n <= last_line && y < height_px; n++) {
            draw(n, line(n), y);
            y += lh;
        }
        return;
    }
    const vorn_view_split split = split_layout();
    if (!split.shown) {
        int y = height_px - lh - 1;
        for (int n = view_line; n >= 0 && y > -lh; n--) {
            draw(n, line(n), y);
            y -= lh;
        }
        return;
    }
    // The held view above the divider, as a pane upper_height high would draw it; the newest
    // lines below it.
    int y = split.upper_height - lh - 1;
    for (int n = view_line; n >= 0 && y > -lh; n--) {
        draw(n, line(n), y);
        y -= lh;
    }
    y = height_px - lh - 1;
    for (int n = last_line, k = 0; n >= first_kept && k < split.tail_lines; n--, k++) {
        draw(n, line(n), y);
        y -= lh;
    }
}

template <class Visit>
void vorn_text_model::for_each_text_in_block(long block, Visit&& visit) const {
    const long index = block - blocks_dropped;
    if (index < 0 || index >= (long)arena_blocks.size())
        return;
    const char* const base = arena_blocks[(size_t)index];
    const char* p = base;
    const char* const end =
        base +
        ((size_t)index + 1 == arena_blocks.size() ? arena_top : arena_block_used[(size_t)index]);
    // After a drop the first block may start with text of dropped lines.
    if (index == 0 && kept_run)
        p = kept_run;
    const text_place origin = (text_place)block * block_places;
    while (p < end) {
        raw_run run;
        const char* const header = p;
        p = read_raw_run(p, &run);
        const char* text = run.text;
        int length = run.length;
        if (header == kept_run) {
            text += kept_offset;
            length -= kept_offset;
        }
        if (length > 0 && !visit(origin + (text_place)(text - base), (const char*)text, length))
            return;
    }
}

// vorn_text_model: appending, splitting at newlines, word wrap, rewrap, clear and scrolling.
#include "text/vorn_text_model.h"

#include "util/debug_log.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

const unsigned char high_byte_table[128] = {
    0x45, 0x20, 0x27, 0x66, 0x22, 0x2D, 0x74, 0x74, 0x5E, 0x25, 0x53, 0x3C, 0x4F, 0x20, 0x5A, 0x20,
    0x20, 0x27, 0x27, 0x22, 0x22, 0x2A, 0x2D, 0x2D, 0x7E, 0x20, 0x73, 0x3E, 0x6F, 0x20, 0x7A, 0x59,
    0x20, 0x21, 0x63, 0x4C, 0x6F, 0x59, 0x7C, 0x53, 0x2D, 0x43, 0x61, 0x3C, 0x21, 0x2D, 0x52, 0x2D,
    0x6F, 0x78, 0x32, 0x33, 0x27, 0x75, 0x50, 0x2E, 0x2E, 0x31, 0x6F, 0x3E, 0x20, 0x20, 0x20, 0x3F,
    0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x43, 0x45, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,
    0x44, 0x4E, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x78, 0x4F, 0x55, 0x55, 0x55, 0x55, 0x59, 0x50, 0x53,
    0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x63, 0x65, 0x65, 0x65, 0x65, 0x69, 0x69, 0x69, 0x69,
    0x6F, 0x6E, 0x6F, 0x6F, 0x6F, 0x6F, 0x6F, 0x2F, 0x6F, 0x75, 0x75, 0x75, 0x75, 0x79, 0x70, 0x79,
};

namespace {

// One block holds about ten thousand lines of game text; a run never needs more than its header
// and max_run_chars + 1 bytes, so at most that much of a block is left unused when a new one
// starts.
constexpr int text_arena_block_bytes = (int)arena_block_bytes;
constexpr int run_bytes = vorn_text_model::max_run_chars + 1; // the run and its NUL

// A raw run's header: its length in the low 16 bits, its palette slot in the high 16; the color
// itself follows the header when the slot is wide_color_slot.
constexpr int raw_header_bytes = (int)vorn_text_model::raw_run_header_bytes;
constexpr int wide_header_bytes = raw_header_bytes + (int)sizeof(vorn_color);
constexpr int run_length_bits = 16;
constexpr uint32_t run_length_mask = (1u << run_length_bits) - 1;
constexpr int wide_color_slot = 0xFFFF;
// Colors kept in the palette; a run in any further color carries the color in its header. The
// palette is searched from the slot used last, so it is kept small enough to search.
constexpr int palette_slots = 256;
static_assert(vorn_text_model::max_run_chars <= (int)run_length_mask, "a length fits its field");
static_assert(palette_slots <= wide_color_slot, "a slot fits its field");
static_assert(wide_header_bytes + run_bytes <= text_arena_block_bytes, "a run fits in one block");
// A single character always fits in one chunk.
static_assert(glyph_table::max_glyph_side <= max_chunk_width, "a glyph fits in a chunk");

// Only the tab column modulo tab_stop matters. A text that never ends a line would overflow the
// counter after 2^31 bytes, so it is folded back by a multiple of the stop long before that.
constexpr int tab_column_fold = 1 << 30;
static_assert(tab_column_fold % vorn_text_model::tab_stop == 0, "folding keeps the stops");

// Rounds towards minus infinity, also for negative numerators (pointer above the control).
int floor_div(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        q--;
    return q;
}

} // namespace

vorn_text_model::vorn_text_model(size_t memory_ceiling)
    : ceiling(memory_ceiling < min_memory_ceiling ? min_memory_ceiling : memory_ceiling),
      drop_above(ceiling) {
    line_blocks.resize(1);
    capacity = line_table_step;
    open_line = line_at(0);
    palette.reserve(palette_slots);
}

vorn_text_model::~vorn_text_model() {
    release_chunks();
    for (char* block : arena_blocks)
        arena_block_release(block);
}

// ---------------------------------------------------------------- measuring and geometry

void vorn_text_model::compute_char_widths(const glyph_table& glyphs, bool compact_mode) {
    for (int b = 0; b < 256; b++) {
        int w = 0;
        glyphs.GetGlyphSize(b, &w, nullptr);
        char_widths[b] = w;
    }
    height_of_line = glyphs.GetGlyphSize('f', nullptr, nullptr);
    if (compact_mode)
        height_of_line--;
    font_in_use.applied = false;
}

void vorn_text_model::set_font(const glyph_table& glyphs, bool compact_mode) {
    // Every login applies the character's font again, and a server may send hundreds of logins at
    // once: rewrapping a long scrollback for widths that did not change would freeze the window.
    if (font_in_use.applied && font_in_use.generation == glyphs.generation() &&
        font_in_use.compact == compact_mode)
        return;
    compute_char_widths(glyphs, compact_mode);
    rewrap_all();
    font_in_use = {true, glyphs.generation(), compact_mode};
}

void vorn_text_model::on_resize(int width, int height) {
    width_px = width;
    height_px = height;
    if (width != laid_out) {
        rewrap_all();
        laid_out = width;
    }
    request_repaint();
}

void vorn_text_model::set_text_colors(vorn_color new_foreground, vorn_color new_background) {
    foreground = new_foreground;
    background = new_background;
    base_background = new_background;
}

void vorn_text_model::request_repaint() {
    if (repaint_request)
        repaint_request();
}

// ---------------------------------------------------------------- storage

// Room for `bytes` at the top of the storage, usable (unpoisoned) until the caller commits what it
// keeps and poisons the rest again.
char* vorn_text_model::arena_reserve(int bytes) {
    if (arena_blocks.empty() || text_arena_block_bytes - arena_top < bytes) {
        if (!arena_blocks.empty())
            arena_block_used.back() = arena_top;
        arena_blocks.push_back(arena_block_take());
        arena_block_used.push_back(0);
        arena_top = 0;
    }
    char* at = arena_blocks.back() + arena_top;
    arena_unpoison(at, (size_t)bytes);
    return at;
}

void vorn_text_model::arena_reset() {
    // The first block is kept: a cleared pane is usually filled again at once. The others go
    // back for reuse by whichever store grows next.
    for (size_t i = 1; i < arena_blocks.size(); i++)
        arena_block_release(arena_blocks[i]);
    if (arena_blocks.size() > 1) {
        arena_blocks.resize(1);
        arena_block_used.resize(1);
    }
    if (!arena_blocks.empty()) {
        arena_poison(arena_blocks[0], arena_block_bytes);
        arena_block_used[0] = 0;
    }
    arena_top = 0;
    arena_used_total = 0;
    raw_count = 0;
    palette.clear();
    palette_last = -1;
}

int vorn_text_model::palette_slot(vorn_color color) {
    auto same = [&color](const vorn_color& c) {
        return c.red == color.red && c.green == color.green && c.blue == color.blue;
    };
    if (palette_last >= 0 && same(palette[(size_t)palette_last]))
        return palette_last;
    for (size_t i = 0; i < palette.size(); i++)
        if (same(palette[i]))
            return palette_last = (int)i;
    if ((int)palette.size() >= palette_slots)
        return wide_color_slot;
    palette.push_back(color);
    return palette_last = (int)palette.size() - 1;
}

const char* vorn_text_model::read_raw_run(const char* p, raw_run* run) const {
    uint32_t header;
    memcpy(&header, p, sizeof header);
    p += raw_header_bytes;
    const int slot = (int)(header >> run_length_bits);
    if (slot == wide_color_slot) {
        memcpy(&run->color, p, sizeof(vorn_color));
        p += sizeof(vorn_color);
    } else {
        run->color = palette[(size_t)slot];
    }
    run->text = p;
    run->length = (int)(header & run_length_mask);
    return p + run->length + 1;
}

const vorn_textctrl_line* vorn_text_model::line(int n) const {
    if (n < first_kept || n >= capacity)
        return nullptr;
    const auto& block = line_blocks[(size_t)(n / line_table_step)];
    if (!block)
        return nullptr;
    const vorn_textctrl_line* l = &block[n % line_table_step];
    return l->tail ? l : nullptr;
}

vorn_textctrl_line* vorn_text_model::line_at(int n) {
    while (n >= capacity) {
        line_blocks.emplace_back();
        capacity += line_table_step;
    }
    auto& block = line_blocks[(size_t)(n / line_table_step)];
    if (!block)
        block.reset(new vorn_textctrl_line[line_table_step]());
    vorn_textctrl_line* l = &block[n % line_table_step];
    if (!l->tail) {
        l->first = nullptr;
        l->tail = &l->first;
        l->width = 0;
        l->hard_end = 0;
        if (n > highest_used)
            highest_used = n;
    }
    return l;
}

void vorn_text_model::release_line(vorn_textctrl_line* l) {
    if (!l)
        return;
    for (vorn_textctrl_chunk* c = l->first; c;) {
        vorn_textctrl_chunk* next = c->next;
        release_chunk(c);
        c = next;
    }
    l->first = nullptr;
    l->tail = &l->first;
    l->width = 0;
    l->hard_end = 0;
}

// The pool hands records out last-in first-out. Releasing them in the reverse of the order they
// were taken (lines from the last, each line from its end) makes the next fill take them in the
// same address order again. Released in any other order, each clear or rewrap shuffles the free
// list a little more, until every take and every walk along a line misses the cache.
void vorn_text_model::release_chunks() {
    for (int n = highest_used; n >= first_kept; n--) {
        auto* l = const_cast<vorn_textctrl_line*>(line(n));
        if (!l)
            continue;
        vorn_textctrl_chunk* reversed = nullptr;
        for (vorn_textctrl_chunk* c = l->first; c;) {
            vorn_textctrl_chunk* next = c->next;
            c->next = reversed;
            reversed = c;
            c = next;
        }
        for (vorn_textctrl_chunk* c = reversed; c;) {
            vorn_textctrl_chunk* next = c->next;
            release_chunk(c);
            c = next;
        }
        l->first = nullptr;
        l->tail = &l->first;
        l->width = 0;
        l->hard_end = 0;
    }
}

int vorn_text_model::line_length(int n) const {
    const vorn_textctrl_line* l = line(n);
    int length = 0;
    if (l)
        for (const vorn_textctrl_chunk* c = l->first; c; c = c->next)
            length += c->length;
    return length;
}

bool vorn_text_model::line_text(int n, std::string* out) const {
    const vorn_textctrl_line* l = line(n);
    if (!l)
        return false;
    for (const vorn_textctrl_chunk* c = l->first; c; c = c->next)
        out->append(c->text, (size_t)c->length);
    return true;
}

// ---------------------------------------------------------------- appending

void vorn_text_model::append_text(const char* text) {
    if (!text)
        return;
    const unsigned char* p = (const unsigned char*)text;
    if (skip_leading_newlines) {
        while (*p == '\n')
            p++;
        skip_leading_newlines = 0;
    }
    std::lock_guard<std::recursive_mutex> hold(lock);

    // The run is built straight into the text storage; only what is committed below is kept.
    const vorn_color color = foreground;
    const int slot = palette_slot(color);
    const int header_bytes = slot == wide_color_slot ? wide_header_bytes : raw_header_bytes;
    char* const at = arena_reserve(header_bytes + run_bytes);
    char* const run = at + header_bytes;
    int length = 0;
    auto store = [&](char c) {
        if (length < max_run_chars)
            run[length++] = c;
    };
    for (; *p; p++) {
        const unsigned char c = *p;
        if (c >= 0x80) {
            store((char)high_byte_table[c - 0x80]);
            tab_column++;
        } else if (c == '\t') {
            const int stop = (tab_column / tab_stop) * tab_stop + tab_stop;
            for (int i = tab_column; i < stop; i++)
                store(' ');
            tab_column = stop;
        } else if (c == '\n' || c == '\r') {
            store((char)c);
            tab_column = 0;
        } else {
            store((char)c);
            tab_column++;
        }
        if (tab_column >= tab_column_fold)
            tab_column -= tab_column_fold;
    }
    // An empty run would add nothing to the lines; it is not kept.
    const int reserved = header_bytes + run_bytes;
    if (length == 0) {
        arena_poison(at, (size_t)reserved);
        return;
    }
    const uint32_t header = (uint32_t)length | (uint32_t)slot << run_length_bits;
    memcpy(at, &header, sizeof header);
    if (slot == wide_color_slot)
        memcpy(at + raw_header_bytes, &color, sizeof color);
    run[length] = '\0';
    const int used = header_bytes + length + 1;
    arena_poison(at + used, (size_t)(reserved - used));
    arena_top += used;
    arena_used_total += length + 1;
    raw_count++;
    add_chunk_to_lines(run, length, color);
    if (memory_use() > drop_above)
        keep_within_ceiling();
}

void vorn_text_model::next_line() {
    last_line++;
    open_line = line_at(last_line);
    if (!view_held && !top_anchored)
        view_line = last_line;
}

void vorn_text_model::add_chunk_to_lines(const char* text, int length, vorn_color color) {
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        const char* newline = (const char*)memchr(p, '\n', (size_t)(end - p));
        if (!newline) {
            append_segment(p, (int)(end - p), color);
            return;
        }
        append_segment(p, (int)(newline - p), color);
        open_line->hard_end = 1;
        next_line();
        p = newline + 1;
    }
}

void vorn_text_model::append_segment(const char* piece, int length, vorn_color color) {
    vorn_textctrl_line* l = open_line;
    const int used = l->width;
    int added = 0;
    // An empty piece (two newlines in a row) gets no chunk: it would draw and select nothing.
    // A piece wider than a chunk can say (huge glyphs, no wrap) goes into several chunks.
    while (length > 0) {
        int n = 0, w = 0;
        while (n < length && w + char_widths[(unsigned char)piece[n]] <= max_chunk_width)
            w += char_widths[(unsigned char)piece[n++]];
        vorn_textctrl_chunk* chunk = take_chunk();
        chunk->color = color;
        chunk->text = piece;
        chunk->length = (uint16_t)n;
        chunk->width = (uint16_t)w;
        *l->tail = chunk;
        l->tail = &chunk->next;
        l->width += w;
        added += w;
        piece += n;
        length -= n;
    }
    if (wrap_enabled && used + added >= width_px)
        calc_break_position(l);
}

// ---------------------------------------------------------------- wrapping

bool vorn_text_model::find_break_position(const vorn_textctrl_chunk* first, int w,
                                          break_position* at) const {
    int sum = 0;
    break_position fallback = {nullptr, 0, 0};
    break_position space = {nullptr, 0, 0};
    for (const vorn_textctrl_chunk* c = first; c; c = c->next) {
        for (int i = 0; i < c->length; i++) {
            const unsigned char b = (unsigned char)c->text[i];
            sum += char_widths[b];
            if (sum >= w) {
                if (space.chunk) {
                    *at = space;
                    return true;
                }
                if (fallback.chunk) {
                    *at = fallback;
                    return true;
                }
                return false; // the first character alone reaches the width
            }
            fallback = {const_cast<vorn_textctrl_chunk*>(c), i + 1, sum};
            if (b == ' ' || b == '\t')
                space = fallback;
        }
    }
    if (!fallback.chunk)
        return false;
    *at = fallback;
    return true;
}

void vorn_text_model::calc_break_position(vorn_textctrl_line* l) {
    const int w = width_px;
    break_position at;
    while (find_break_position(l->first, w, &at)) {
        int upper_width = 0;
        vorn_textctrl_chunk* c = l->first;
        while (c && c != at.chunk) {
            upper_width += c->width;
            c = c->next;
        }
        if (!c) {
            vorn_log_if(log_warnings, "Error in vorn_textctrl::calc_break_position(), broken "
                                      "chunk not in list?\n");
            return;
        }

        // Split the chunk: its head stays, the rest moves down with every chunk after it.
        vorn_textctrl_chunk* moved = c->next;
        vorn_textctrl_chunk** moved_tail = moved ? l->tail : nullptr;
        const int rest = c->length - at.offset;
        if (rest > 0) {
            vorn_textctrl_chunk* remainder = take_chunk();
            remainder->color = c->color;
            remainder->text = c->text + at.offset;
            remainder->length = rest;
            // The scan already summed the part that stays; the rest of the width moves down.
            const int kept_width = at.width - upper_width;
            remainder->width = c->width - kept_width;
            remainder->next = moved;
            if (!moved)
                moved_tail = &remainder->next;
            moved = remainder;
            c->length = at.offset;
            c->width = kept_width;
        }
        upper_width = at.width;
        const int moved_width = l->width - upper_width;
        c->next = nullptr;
        l->tail = &c->next;
        l->width = upper_width;

        next_line();
        vorn_textctrl_line* below = open_line;
        if (below->first) {
            vorn_log_if(log_warnings, "Error in vorn_textctrl::calc_break_position(), next line "
                                      "has stuff in it?\n");
            release_line(below);
        }
        if (moved) {
            below->first = moved;
            below->tail = moved_tail;
        }
        below->width = moved_width;
        if (below->width < w)
            return;
        l = below;
    }
}

void vorn_text_model::rewrap_all() {
    rewraps++;
    layout_changes++;
    clear_selection();
    std::lock_guard<std::recursive_mutex> hold(lock);
    release_chunks();
    last_line = first_kept;
    view_line = first_kept;
    open_line = line_at(first_kept);
    for_each_raw_run(
        [this](const raw_run& run) { add_chunk_to_lines(run.text, run.length, run.color); });
}

void vorn_text_model::clear_text() {
    layout_changes++;
    clear_selection();
    std::lock_guard<std::recursive_mutex> hold(lock);
    release_chunks();
    last_line = 0;
    first_kept = 0;
    kept_from = nullptr;
    drop_above = ceiling;
    tab_column = 0;
    view_line = 0;
    skip_leading_newlines = 1;
    arena_reset();
    open_line = line_at(0);
}

// ---------------------------------------------------------------- the memory ceiling

void vorn_text_model::set_memory_ceiling(size_t bytes) {
    ceiling = bytes < min_memory_ceiling ? min_memory_ceiling : bytes;
    drop_above = ceiling;
    if (memory_use() > ceiling)
        keep_within_ceiling();
}

void vorn_text_model::keep_within_ceiling() {
    const size_t target = ceiling - ceiling / drop_fraction;
    const size_t use = memory_use();
    if (use <= target)
        return;
    size_t freed = 0;
    int cut = first_kept;
    // Whole lines of the text, from the oldest, until enough is freed; the open line stays.
    while (cut < last_line && use - freed > target) {
        const vorn_textctrl_line* l = line(cut);
        freed += line_record_bytes;
        if (l)
            for (const vorn_textctrl_chunk* c = l->first; c; c = c->next)
                freed += chunk_record_bytes + c->length + 1;
        cut++;
    }
    // A kept paragraph keeps its head: the cut moves on to the start of a text line.
    while (cut < last_line && cut > first_kept && line(cut - 1) && !line(cut - 1)->hard_end)
        cut++;
    if (cut > first_kept)
        drop_front_lines(cut);
    // The next drop waits until the scrollback has grown by another block, whatever the storage
    // blocks kept for the lines that stay still hold.
    drop_above = std::max(ceiling, memory_use() + ceiling / drop_fraction);
}

void vorn_text_model::drop_front_lines(int cut) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    // Where the kept text starts: after the newline of the last dropped line, or at the first
    // piece of a kept line.
    const char* from = nullptr;
    if (const vorn_textctrl_line* last = line(cut - 1))
        if (last->first) {
            const vorn_textctrl_chunk* c = last->first;
            while (c->next)
                c = c->next;
            from = c->text + c->length + (last->hard_end ? 1 : 0);
        }
    for (int n = cut; !from && n <= last_line; n++)
        if (const vorn_textctrl_line* l = line(n))
            if (l->first)
                from = l->first->text;

    for (int n = first_kept; n < cut; n++)
        release_line(const_cast<vorn_textctrl_line*>(line(n)));
    // Line records go a whole block of the table at a time.
    for (int b = first_kept / line_table_step; b < cut / line_table_step; b++)
        line_blocks[(size_t)b].reset();
    const int count = cut - first_kept;
    first_kept = cut;

    // Storage blocks before the one the kept text starts in hold only dropped text.
    size_t keep_block = arena_blocks.size() - 1;
    if (from)
        for (size_t b = 0; b < arena_blocks.size(); b++) {
            const size_t used =
                b + 1 == arena_blocks.size() ? (size_t)arena_top : (size_t)arena_block_used[b];
            if (from >= arena_blocks[b] && from <= arena_blocks[b] + used) {
                keep_block = b;
                break;
            }
        }
    // A block's runs leave the count when the block goes, however much of it was kept before.
    for (size_t b = 0; b < keep_block; b++) {
        const char* p = arena_blocks[b];
        const char* end = p + arena_block_used[b];
        while (p < end) {
            raw_run run;
            p = read_raw_run(p, &run);
            arena_used_total -= run.length + 1;
            raw_count--;
        }
        arena_block_release(arena_blocks[b]);
    }
    arena_blocks.erase(arena_blocks.begin(), arena_blocks.begin() + (long)keep_block);
    arena_block_used.erase(arena_block_used.begin(), arena_block_used.begin() + (long)keep_block);
    kept_from = from;

    if (view_line < first_kept)
        view_line = first_kept;
    vorn_text_selection& s = selection;
    if (s.selection_active && s.sel_start_line < first_kept) {
        if (s.sel_end_line < first_kept) {
            selection = vorn_text_selection();
        } else {
            s.sel_start_line = first_kept;
            s.sel_start_offset = 0;
        }
    }
    if (selection.anchor_line < first_kept) {
        selection.anchor_line = first_kept;
        selection.anchor_offset = 0;
    }
    if (selection.cursor_line < first_kept) {
        selection.cursor_line = first_kept;
        selection.cursor_offset = 0;
    }
    request_repaint();
    if (front_dropped)
        front_dropped(count);
}

// ---------------------------------------------------------------- scrolling

int vorn_text_model::get_visible_line_count() const {
    if (height_of_line < 1) {
        vorn_log_if(log_warnings,
                    "Error in vorn_textctrl::get_visible_line_count(), font height %d.\n",
                    height_of_line);
        return fallback_visible_lines;
    }
    const int count = height_px / height_of_line;
    return count < 1 ? 1 : count;
}

void vorn_text_model::scroll_to_line(int n) {
    const int highest = top_anchored ? last_line : last_line + get_visible_line_count();
    if (n > highest)
        n = highest;
    if (n < first_kept)
        n = first_kept;
    view_line = n;
    request_repaint();
}

// The scroll bar counts from the first kept line; the line returned is a line number.
int vorn_text_model::scroll_to_offset(int n) {
    n += first_kept;
    if (top_anchored) {
        scroll_to_line(n);
        return n;
    }
    const int bottom = n + get_visible_line_count();
    scroll_to_line(bottom);
    return bottom;
}

void vorn_text_model::get_scroll_range(int* first, int* last, int* page) const {
    const int visible = get_visible_line_count();
    if (top_anchored) {
        *first = view_line - first_kept;
        *last = last_line - first_kept + visible + 1;
    } else {
        *first = view_line - visible - first_kept;
        *last = last_line - first_kept;
    }
    *page = visible;
}

// ---------------------------------------------------------------- selection

void vorn_text_model::clear_selection() {
    selection = vorn_text_selection();
    request_repaint();
}

void vorn_text_model::translate_xy_to_line_and_offset(int x, int y, int* line_index,
                                                      int* offset) const {
    const int lh = height_of_line;
    if (lh < 1) {
        vorn_log_if(log_warnings,
                    "Error in vorn_textctrl::translate_xy_to_line_and_offset(), font height %d.\n",
                    lh);
        *line_index = 0;
        *offset = 0;
        return;
    }
    int n;
    if (top_anchored)
        n = (view_line < 0 ? 0 : view_line) + floor_div(y, lh);
    else
        n = view_line + floor_div(y - (height_px - lh), lh);
    if (n > last_line)
        n = last_line;
    if (n < first_kept)
        n = first_kept;
    const vorn_textctrl_line* l = line(n);
    if (!l) {
        if (n != 0)
            vorn_log_if(log_warnings,
                        "Error in vorn_textctrl::translate_xy_to_line_and_offset(), null line %d\n",
                        n);
        *line_index = last_line;
        *offset = 0;
        return;
    }
    const int target = x < 0 ? 0 : x;
    int sum = 0;
    int index = 0;
    for (const vorn_textctrl_chunk* c = l->first; c; c = c->next) {
        for (int i = 0; i < c->length; i++, index++) {
            sum += char_widths[(unsigned char)c->text[i]];
            if (sum >= target) {
                *line_index = n;
                *offset = index;
                return;
            }
        }
    }
    *line_index = n;
    *offset = index;
}

bool vorn_text_model::line_selection_range(int n, int* from, int* to) const {
    const vorn_text_selection& s = selection;
    if (!s.selection_active || n < s.sel_start_line || n > s.sel_end_line)
        return false;
    *from = n == s.sel_start_line ? s.sel_start_offset : 0;
    *to = n == s.sel_end_line ? s.sel_end_offset : INT_MAX;
    return true;
}

bool vorn_text_model::selection_text(std::string* out) const {
    const vorn_text_selection& s = selection;
    std::string text;
    for (int n = s.sel_start_line; n <= s.sel_end_line; n++) {
        const vorn_textctrl_line* l = line(n);
        if (!l) {
            vorn_log_if(log_warnings, "Error in copy_selection_to_clipboard(), line %d NULL.\n", n);
            return false;
        }
        const int from = n == s.sel_start_line ? s.sel_start_offset : 0;
        const int to = n == s.sel_end_line ? s.sel_end_offset : INT_MAX;
        int index = 0;
        for (const vorn_textctrl_chunk* c = l->first; c; c = c->next) {
            for (int i = 0; i < c->length; i++, index++)
                if (index >= from && index <= to)
                    text += c->text[i];
        }
        if (n < s.sel_end_line && l->hard_end)
            text += '\n';
    }
    *out = std::move(text);
    return true;
}

// vorn_text_model: appending, splitting at newlines, word wrap, rewrap, clear, the memory ceiling
// and places in the text.
#include "text/vorn_text_model.h"

#include "util/debug_log.h"
#include "util/object_pool.h"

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

// A raw run's header: its length in the low 15 bits, whether the bytes as received follow the
// text in bit 15, its palette slot in the high 16; the color and style themselves follow the
// header when the slot is wide_color_slot. The received bytes, when kept, follow the text's NUL
// as a 32-bit length and the bytes.
constexpr int raw_header_bytes = (int)vorn_text_model::raw_run_header_bytes;
constexpr int wide_header_bytes =
    raw_header_bytes + (int)sizeof(vorn_color) + (int)sizeof(vorn_run_style);
constexpr int received_header_bytes = (int)sizeof(uint32_t);
constexpr uint32_t received_flag = 1u << 15;
// A full block ends in a zero header and the address of the next block.
constexpr int link_bytes = raw_header_bytes + (int)sizeof(const char*);
constexpr int run_length_bits = 16;
constexpr uint32_t run_length_mask = received_flag - 1;
constexpr int wide_color_slot = 0xFFFF;
// Colors kept in the palette; a run in any further color carries the color in its header. The
// palette is searched from the slot used last, so it is kept small enough to search.
constexpr int palette_slots = 256;
static_assert(vorn_text_model::max_run_chars <= (int)run_length_mask, "a length fits its field");
static_assert(palette_slots <= wide_color_slot, "a slot fits its field");
// The most one run takes: header, text and NUL, and the received bytes (cut as the text is).
constexpr int run_reserve =
    wide_header_bytes + run_bytes + received_header_bytes + vorn_text_model::max_run_chars;
static_assert(run_reserve + link_bytes <= text_arena_block_bytes, "a run fits in one block");
// A line's start offset into its run is 16-bit.
static_assert(vorn_text_model::max_run_chars <= UINT16_MAX, "an offset fits its field");

// Only the tab column modulo tab_stop matters. A text that never ends a line would overflow the
// counter after 2^31 bytes, so it is folded back by a multiple of the stop long before that.
constexpr int tab_column_fold = 1 << 30;
static_assert(tab_column_fold % vorn_text_model::tab_stop == 0, "folding keeps the stops");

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
    if (arena_blocks.empty() || text_arena_block_bytes - arena_top < bytes + link_bytes) {
        char* const block = arena_block_take();
        if (!arena_blocks.empty()) {
            arena_block_used.back() = arena_top;
            char* link = arena_blocks.back() + arena_top;
            arena_unpoison(link, (size_t)link_bytes);
            const uint32_t zero = 0;
            memcpy(link, &zero, sizeof zero);
            memcpy(link + raw_header_bytes, &block, sizeof block);
        }
        arena_blocks.push_back(block);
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

int vorn_text_model::palette_slot(const vorn_color& color, const vorn_run_style& style) {
    auto same = [&](const palette_entry& e) {
        return e.color.red == color.red && e.color.green == color.green &&
               e.color.blue == color.blue && e.style.rgb == style.rgb &&
               e.style.code == style.code && e.style.flags == style.flags;
    };
    if (palette_last >= 0 && same(palette[(size_t)palette_last]))
        return palette_last;
    for (size_t i = 0; i < palette.size(); i++)
        if (same(palette[i]))
            return palette_last = (int)i;
    if ((int)palette.size() >= palette_slots)
        return wide_color_slot;
    palette.push_back({color, style});
    return palette_last = (int)palette.size() - 1;
}

const char* vorn_text_model::read_raw_run(const char* p, raw_run* run) const {
    run->header = p;
    run->skipped = 0;
    uint32_t header;
    memcpy(&header, p, sizeof header);
    p += raw_header_bytes;
    const int slot = (int)(header >> run_length_bits);
    if (slot == wide_color_slot) {
        memcpy(&run->color, p, sizeof(vorn_color));
        memcpy(&run->style, p + sizeof(vorn_color), sizeof(vorn_run_style));
        p += sizeof(vorn_color) + sizeof(vorn_run_style);
    } else {
        run->color = palette[(size_t)slot].color;
        run->style = palette[(size_t)slot].style;
    }
    run->text = p;
    run->length = (int)(header & run_length_mask);
    p += run->length + 1;
    run->received = run->text;
    run->received_length = run->length;
    run->stored = run->length + 1;
    if (header & received_flag) {
        uint32_t n;
        memcpy(&n, p, sizeof n);
        run->received = p + received_header_bytes;
        run->received_length = (int)n;
        run->stored += received_header_bytes + (int)n;
        p += received_header_bytes + n;
    }
    return p;
}

const char* vorn_text_model::follow_link(const char* p) {
    uint32_t header;
    memcpy(&header, p, sizeof header);
    if (header != 0)
        return p;
    const char* next;
    memcpy(&next, p + raw_header_bytes, sizeof next);
    return next;
}

const vorn_textctrl_line* vorn_text_model::line(int n) const {
    if (n < first_kept || n >= capacity)
        return nullptr;
    const auto& block = line_blocks[(size_t)(n / line_table_step)];
    if (!block)
        return nullptr;
    const vorn_textctrl_line* l = &block[n % line_table_step];
    return l->in_use ? l : nullptr;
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
    if (!l->in_use) {
        *l = vorn_textctrl_line();
        l->in_use = 1;
        if (n > highest_used)
            highest_used = n;
    }
    return l;
}

void vorn_text_model::forget_lines() {
    for (int n = highest_used; n >= first_kept; n--)
        if (const vorn_textctrl_line* l = line(n))
            *const_cast<vorn_textctrl_line*>(l) = vorn_textctrl_line();
}

int vorn_text_model::line_length(int n) const {
    const vorn_textctrl_line* l = line(n);
    return l ? l->length : 0;
}

bool vorn_text_model::line_text(int n, std::string* out) const {
    const vorn_textctrl_line* l = line(n);
    if (!l)
        return false;
    for_each_piece(l, [out](const vorn_text_piece& p) { out->append(p.text, (size_t)p.length); });
    return true;
}

// ---------------------------------------------------------------- appending

void vorn_text_model::append_text(const char* text) {
    if (text)
        append_text(text, strlen(text));
}

void vorn_text_model::append_text(const char* text, size_t text_length) {
    if (!text)
        return;
    const unsigned char* p = (const unsigned char*)text;
    const unsigned char* const end = p + text_length;
    // Whether the text shown differs from the bytes received.
    bool changed = false;
    if (skip_leading_newlines) {
        while (p < end && *p == '\n')
            p++;
        changed = p != (const unsigned char*)text;
        skip_leading_newlines = 0;
    }
    std::lock_guard<std::recursive_mutex> hold(lock);

    // The run is built straight into the text storage; only what is committed below is kept.
    const vorn_color color = foreground;
    const int slot = palette_slot(color, style);
    const int header_bytes = slot == wide_color_slot ? wide_header_bytes : raw_header_bytes;
    char* const at = arena_reserve(run_reserve);
    char* const run = at + header_bytes;
    int length = 0;
    auto store = [&](char c) {
        if (length < max_run_chars)
            run[length++] = c;
        else
            changed = true;
    };
    auto advance = [this](size_t columns) {
        tab_column += (int)(columns % tab_column_fold);
        if (tab_column >= tab_column_fold)
            tab_column -= tab_column_fold;
    };
    while (p < end) {
        // Printable text is stored as it is, a column a byte, a span at a time.
        const unsigned char* q = p;
        while (q < end && *q >= 0x20 && *q < 0x80)
            q++;
        if (q > p) {
            const size_t n = (size_t)(q - p);
            const size_t room = (size_t)(max_run_chars - length);
            memcpy(run + length, p, n < room ? n : room);
            length += (int)(n < room ? n : room);
            changed |= n > room;
            advance(n);
            p = q;
            continue;
        }
        const unsigned char c = *p;
        if (c == 0)
            break; // the end, as for a string
        p++;
        changed |= c >= 0x80 || c == '\t';
        if (c >= 0x80) {
            store((char)high_byte_table[c - 0x80]);
            advance(1);
        } else if (c == '\t') {
            const int stop = (tab_column / tab_stop) * tab_stop + tab_stop;
            for (int i = tab_column; i < stop; i++)
                store(' ');
            tab_column = stop;
            advance(0);
        } else if (c == '\n' || c == '\r') {
            store((char)c);
            tab_column = 0;
        } else {
            store((char)c);
            advance(1);
        }
    }
    // The bytes taken, leading newlines included.
    const size_t received = (size_t)(p - (const unsigned char*)text);
    // An empty run would add nothing to the lines; it is kept only for bytes received (leading
    // newlines dropped) that a saved log still shows.
    const int reserved = run_reserve;
    if (length == 0 && !changed) {
        arena_poison(at, (size_t)reserved);
        return;
    }
    const uint32_t header =
        (uint32_t)length | (changed ? received_flag : 0) | (uint32_t)slot << run_length_bits;
    memcpy(at, &header, sizeof header);
    if (slot == wide_color_slot) {
        memcpy(at + raw_header_bytes, &color, sizeof color);
        memcpy(at + raw_header_bytes + sizeof color, &style, sizeof style);
    }
    run[length] = '\0';
    int stored = length + 1;
    if (changed) {
        const uint32_t n = (uint32_t)std::min(received, (size_t)max_run_chars);
        memcpy(run + stored, &n, sizeof n);
        memcpy(run + stored + received_header_bytes, text, n);
        stored += received_header_bytes + (int)n;
    }
    const int used = header_bytes + stored;
    arena_poison(at + used, (size_t)(reserved - used));
    arena_top += used;
    arena_used_total += stored;
    raw_count++;
    add_run_to_lines(at, run, 0, length);
    if (memory_use() > drop_above)
        keep_within_ceiling();
}

void vorn_text_model::next_line(const char* header, int offset) {
    last_line++;
    open_line = line_at(last_line);
    open_line->run = header;
    open_line->offset = (uint16_t)offset;
    if (!view_held && !top_anchored)
        view_line = last_line;
}

void vorn_text_model::add_run_to_lines(const char* header, const char* text, int skipped,
                                       int length) {
    const char* p = text + skipped;
    const char* end = p + length;
    while (p < end) {
        const char* newline = (const char*)memchr(p, '\n', (size_t)(end - p));
        if (!newline) {
            append_segment(header, text, p, (int)(end - p));
            return;
        }
        append_segment(header, text, p, (int)(newline - p));
        open_line->hard_end = 1;
        next_line(header, (int)(newline + 1 - text));
        p = newline + 1;
    }
}

void vorn_text_model::append_segment(const char* header, const char* text, const char* piece,
                                     int length) {
    // A line no text reached yet starts here (the first line of a store; later lines start
    // where the line before them ended).
    if (!open_line->run) {
        open_line->run = header;
        open_line->offset = (uint16_t)(piece - text);
    }
    while (length > 0) {
        // A line that holds max_unwrapped_line_bytes already and gets more is cut there, wrapped
        // or not: text without a newline, whose bytes have no width or that a pane too narrow for
        // one glyph cannot wrap, is dropped at the ceiling like any other.
        if (open_line->length >= max_unwrapped_line_bytes)
            next_line(header, (int)(piece - text));
        vorn_textctrl_line* l = open_line;
        const int n = std::min(length, max_unwrapped_line_bytes - l->length);
        int w = 0;
        for (int i = 0; i < n; i++)
            w += char_widths[(unsigned char)piece[i]];
        l->length += n;
        l->width += w;
        if (wrap_enabled && l->width >= width_px)
            calc_break_position(l);
        piece += n;
        length -= n;
    }
}

// ---------------------------------------------------------------- wrapping

bool vorn_text_model::find_break_position(const vorn_textctrl_line* l, int w,
                                          break_position* at) const {
    int sum = 0;
    int index = 0; // bytes of the line before the one looked at
    break_position fallback = {nullptr, 0, 0, 0};
    break_position space = {nullptr, 0, 0, 0};
    bool reached = false;
    walk_line(l, [&](const char* header, const raw_run& run, int from, int n) {
        for (int i = from; i < from + n; i++, index++) {
            const unsigned char b = (unsigned char)run.text[i];
            sum += char_widths[b];
            if (sum >= w) {
                reached = true;
                return false;
            }
            fallback = {header, i + 1, index + 1, sum};
            if (b == ' ' || b == '\t')
                space = fallback;
        }
        return true;
    });
    // Once the width is reached the break goes after the last space before it, else before the
    // character that reached it; a first character that alone reaches it is not broken off.
    // A line that never reaches it breaks after its last character.
    const break_position& chosen = reached && space.run ? space : fallback;
    if (!chosen.run)
        return false;
    *at = chosen;
    return true;
}

void vorn_text_model::calc_break_position(vorn_textctrl_line* l) {
    const int w = width_px;
    break_position at;
    while (find_break_position(l, w, &at)) {
        const int moved_length = l->length - at.offset;
        const int moved_width = l->width - at.width;
        l->length = at.offset;
        l->width = at.width;
        next_line(at.run, at.run_offset);
        vorn_textctrl_line* below = open_line;
        below->length = moved_length;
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
    forget_lines();
    last_line = first_kept;
    view_line = first_kept;
    open_line = line_at(first_kept);
    for_each_raw_run([this](const raw_run& run) {
        add_run_to_lines(run.header, run.text - run.skipped, run.skipped, run.length);
    });
    relocate_highlight();
}

void vorn_text_model::clear_text() {
    layout_changes++;
    clears++;
    marked = vorn_text_highlight();
    clear_selection();
    std::lock_guard<std::recursive_mutex> hold(lock);
    forget_lines();
    last_line = 0;
    first_kept = 0;
    kept_run = nullptr;
    kept_offset = 0;
    blocks_dropped = 0;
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
        // The line's record, its text and newline, and about a run header's worth.
        freed += line_record_bytes;
        if (l)
            freed += (size_t)l->length + l->hard_end + raw_run_header_bytes;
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
    // The kept text starts where the first kept line does (lines below the open one always
    // have a start: where the line before them ended).
    const vorn_textctrl_line* first = line(cut);
    const char* from = first ? first->run : nullptr;
    const int from_offset = first ? first->offset : 0;

    for (int n = first_kept; n < cut; n++)
        if (const vorn_textctrl_line* l = line(n))
            *const_cast<vorn_textctrl_line*>(l) = vorn_textctrl_line();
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
            if (from >= arena_blocks[b] && from < arena_blocks[b] + used) {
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
            arena_used_total -= run.stored;
            raw_count--;
        }
        arena_block_release(arena_blocks[b]);
    }
    blocks_dropped += (long)keep_block;
    arena_blocks.erase(arena_blocks.begin(), arena_blocks.begin() + (long)keep_block);
    arena_block_used.erase(arena_block_used.begin(), arena_block_used.begin() + (long)keep_block);
    kept_run = from;
    kept_offset = from_offset;

    // A view whose lines went shows the first kept line at its top, not alone at its bottom
    // under empty rows.
    if (top_anchored) {
        if (view_line < first_kept)
            view_line = first_kept;
    } else {
        const int page = height_of_line < 1 ? 1 : get_view_line_count();
        const int lowest = std::min(first_kept + page - 1, last_line);
        if (view_line < lowest)
            view_line = lowest;
    }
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
    if (marked.active && marked.start_line < first_kept)
        marked = vorn_text_highlight();
    request_repaint();
    if (front_dropped)
        front_dropped(count);
}

// ---------------------------------------------------------------- places in the text

vorn_text_model::text_place vorn_text_model::place_of(const char* byte) const {
    // Searched from the newest block: what is looked up is mostly recent text.
    for (size_t b = arena_blocks.size(); b-- > 0;)
        if (byte >= arena_blocks[b] && byte < arena_blocks[b] + arena_block_bytes)
            return (text_place)(blocks_dropped + (long)b) * block_places +
                   (text_place)(byte - arena_blocks[b]);
    return 0;
}

vorn_text_model::text_place vorn_text_model::kept_start() const {
    if (arena_blocks.empty())
        return 0;
    if (!kept_run)
        return (text_place)blocks_dropped * block_places;
    raw_run run;
    read_raw_run(kept_run, &run);
    return place_of(run.text + kept_offset);
}

vorn_text_model::text_place vorn_text_model::text_end() const {
    if (arena_blocks.empty())
        return 0;
    return (text_place)last_block() * block_places + (text_place)arena_top;
}

// Calls take(first, n) for each run's kept text in block with places in [from, to), n bytes
// from byte `first` of the block, until max bytes were taken. Reads the runs' lengths alone.
template <class Take>
void vorn_text_model::walk_block_text(long block, text_place from, text_place to, size_t max,
                                      Take&& take) const {
    const long index = block - blocks_dropped;
    if (index < 0 || index >= (long)arena_blocks.size() || max == 0)
        return;
    const char* const base = arena_blocks[(size_t)index];
    const char* const end =
        base +
        ((size_t)index + 1 == arena_blocks.size() ? arena_top : arena_block_used[(size_t)index]);
    const text_place origin = (text_place)block * block_places;
    // Places are offsets into the block from here on.
    const size_t low =
        from > origin ? (size_t)std::min<text_place>(from - origin, block_places) : 0;
    const size_t high = to > origin ? (size_t)std::min<text_place>(to - origin, block_places) : 0;
    const char* p = index == 0 && kept_run ? kept_run : base;
    size_t taken = 0;
    while (p < end && taken < max) {
        // The run's header, its color when it has one of its own, its text, and the bytes as
        // received when kept.
        const char* const header_at = p;
        uint32_t header;
        memcpy(&header, p, sizeof header);
        const char* text =
            p + ((int)(header >> run_length_bits) == wide_color_slot ? wide_header_bytes
                                                                     : raw_header_bytes);
        const int length = (int)(header & run_length_mask);
        p = text + length + 1;
        if (header & received_flag) {
            uint32_t n;
            memcpy(&n, p, sizeof n);
            p += received_header_bytes + n;
        }
        size_t first = (size_t)(text - base);
        size_t last = first + (size_t)length; // one past
        // The head of the first run kept belongs to dropped lines.
        if (header_at == kept_run)
            first += (size_t)kept_offset;
        first = std::max(first, low);
        last = std::min(last, high);
        if (first >= high)
            break;
        if (first >= last)
            continue;
        const size_t n = std::min(last - first, max - taken);
        take(first, n);
        taken += n;
    }
}

size_t vorn_text_model::copy_block_text(long block, text_place from, text_place to, size_t max,
                                        char* out) const {
    const long index = block - blocks_dropped;
    if (index < 0 || index >= (long)arena_blocks.size())
        return 0;
    const char* const base = arena_blocks[(size_t)index];
    size_t taken = 0;
    walk_block_text(block, from, to, max, [&](size_t first, size_t n) {
        memcpy(out + taken, base + first, n);
        taken += n;
    });
    return taken;
}

void vorn_text_model::place_block_text(long block, text_place from, text_place to,
                                       const size_t* offsets, size_t count,
                                       text_place* places) const {
    const text_place origin = (text_place)block * block_places;
    size_t taken = 0, i = 0;
    walk_block_text(block, from, to, SIZE_MAX, [&](size_t first, size_t n) {
        for (; i < count && offsets[i] < taken + n; i++)
            places[i] = origin + first + (offsets[i] - taken);
        taken += n;
    });
    for (; i < count; i++)
        places[i] = text_end();
}

vorn_text_model::text_place vorn_text_model::line_start_place(int n) const {
    const vorn_textctrl_line* l = line(n);
    if (!l || !l->run)
        return kept_start();
    raw_run run;
    read_raw_run(l->run, &run);
    return place_of(run.text) + l->offset;
}

bool vorn_text_model::locate(text_place at, int* line_index, int* offset) const {
    if (at < kept_start() || at >= text_end())
        return false;
    // Lines start at places that grow with their numbers: the last one starting at or before
    // `at` is the only one that can hold it.
    int low = first_kept, high = last_line;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (line_start_place(mid) <= at)
            low = mid;
        else
            high = mid - 1;
    }
    const vorn_textctrl_line* l = line(low);
    int index = 0;
    bool found = false;
    for_each_piece(l, [&](const vorn_text_piece& p) {
        if (found)
            return;
        const text_place from = place_of(p.text);
        if (at >= from && at < from + (text_place)p.length) {
            index += (int)(at - from);
            found = true;
        } else {
            index += p.length;
        }
    });
    if (!found)
        return false;
    *line_index = low;
    *offset = index;
    return true;
}

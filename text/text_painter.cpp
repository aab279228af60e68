// Painting a text model: bottom-up (or top-anchored) over the visible lines, each piece of a
// line in at most three parts around the selection; and painting only what changed since the last
// paint.
#include "text/text_painter.h"

#include "util/debug_log.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// A piece is copied here to be drawn as text; a piece never holds more than the longest run.
constexpr int piece_buffer_size = vorn_text_model::max_run_chars + 1;

void draw_piece(vorn_bitmap* target, const glyph_table& glyphs, const char* bytes, int length,
                int& x, int y, const vorn_color* color, bool selected) {
    if (length <= 0)
        return;
    char piece[piece_buffer_size];
    if (length > piece_buffer_size - 1)
        length = piece_buffer_size - 1;
    memcpy(piece, bytes, (size_t)length);
    piece[length] = 0;
    if (selected)
        target->DrawText(glyphs, piece, x, y, color, &selection_background);
    else
        target->DrawTextTransparent(glyphs, piece, x, y, color);
    int w = 0, h = 0;
    glyphs.GetTextExtent(piece, &w, &h);
    x += w;
}

// The marked offsets of line n, `to` inclusive: the selection and the highlight, in order and
// joined where they meet. Returns how many stretches there are.
int marked_ranges(const vorn_text_model& model, int n, long long (*ranges)[2]) {
    int count = 0;
    int from = 0, to = -1;
    if (model.line_selection_range(n, &from, &to) && from <= to) {
        ranges[count][0] = from;
        ranges[count][1] = to;
        count++;
    }
    if (model.line_highlight_range(n, &from, &to) && from <= to) {
        ranges[count][0] = from;
        ranges[count][1] = to;
        count++;
    }
    if (count == 2) {
        if (ranges[1][0] < ranges[0][0])
            std::swap(ranges[0], ranges[1]);
        if (ranges[1][0] <= ranges[0][1] + 1) {
            ranges[0][1] = std::max(ranges[0][1], ranges[1][1]);
            count = 1;
        }
    }
    return count;
}

void draw_line(const vorn_text_model& model, const glyph_table& glyphs, vorn_bitmap* target, int n,
               const vorn_textctrl_line* line, int top) {
    long long ranges[2][2];
    const int count = marked_ranges(model, n, ranges);
    int x = 1;
    long long offset = 0; // of the piece's first byte within the line
    model.for_each_piece(line, [&](const vorn_text_piece& c) {
        const long long end = offset + c.length; // one past the piece's last byte
        // The piece in parts, each wholly marked or not.
        for (long long at = offset; at < end;) {
            bool marked = false;
            long long next = end;
            for (int r = 0; r < count; r++) {
                if (ranges[r][1] < at)
                    continue;
                if (ranges[r][0] <= at) {
                    marked = true;
                    next = std::min(end, ranges[r][1] + 1);
                } else {
                    next = std::min(end, ranges[r][0]);
                }
                break;
            }
            draw_piece(target, glyphs, c.text + (at - offset), (int)(next - at), x, top, &c.color,
                       marked);
            at = next;
        }
        offset = end;
    });
}

// The divider of a split view: a held frame's edge on each side of a line in the frame's
// outer color, rows `first` .. `last` of it only.
void draw_divider(const vorn_view_split& split, vorn_bitmap* target, int first, int last) {
    static const vorn_color rows[vorn_text_model::split_divider_rows] = {
        held_frame_inner, held_frame_outer, held_frame_inner};
    const int w = target->width();
    for (int i = 0; i < vorn_text_model::split_divider_rows; i++) {
        const int y = split.divider_top + i;
        if (y >= first && y <= last && y >= 0 && y < target->height())
            target->DrawLine(0, y, w - 1, y, &rows[i]);
    }
}

// Whether every glyph is exactly one line high: then each line's glyphs stay inside its own band
// of rows, and clearing a band just before drawing its line gives the same picture as clearing
// everything first, while the band is still in the cache. (Compact lines overlap by a row.)
bool glyphs_fill_bands(const glyph_table& glyphs, int height) {
    for (int code = glyph_table::first_code; code <= glyph_table::last_code; code++) {
        const glyph* g = glyphs.lookup((unsigned char)code);
        if (g && g->height != height)
            return false;
    }
    return true;
}

} // namespace

void paint_text_model(vorn_text_model& model, const glyph_table& glyphs, vorn_bitmap* target) {
    const int height = model.line_height();
    if (height < 1) {
        target->Clear(&model.background);
        vorn_log_if(log_warnings, "Error in vorn_textctrl::repaint_internal(), font height %d.\n",
                    height);
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(model.lock);
    const vorn_view_split split = model.split_layout();
    if (!glyphs_fill_bands(glyphs, height)) {
        target->Clear(&model.background);
        model.for_each_visible_line([&](int n, const vorn_textctrl_line* line, int top) {
            if (line)
                draw_line(model, glyphs, target, n, line, top);
        });
        if (split.shown)
            draw_divider(split, target, 0, INT_MAX);
        return;
    }
    const int rows = target->height();
    // Rows cleared with a line's band; the others are cleared at the end.
    static thread_local std::vector<char> cleared;
    cleared.assign((size_t)std::max(rows, 0), 0);
    model.for_each_visible_line([&](int n, const vorn_textctrl_line* line, int top) {
        if (!line)
            return;
        const int bottom = (int)std::min<long long>((long long)top + height - 1, INT_MAX);
        target->ClearRows(top, bottom, &model.background);
        for (long long y = std::max(top, 0); y <= bottom && y < rows; y++)
            cleared[(size_t)y] = 1;
        draw_line(model, glyphs, target, n, line, top);
    });
    for (int y = 0; y < rows;) {
        if (cleared[(size_t)y]) {
            y++;
            continue;
        }
        int last = y;
        while (last + 1 < rows && !cleared[(size_t)last + 1])
            last++;
        target->ClearRows(y, last, &model.background);
        y = last + 1;
    }
    if (split.shown)
        draw_divider(split, target, 0, INT_MAX);
}

// ---------------------------------------------------------------- painting what changed
//
// A partial paint is right only where the picture already holds what a full paint would draw.
// A row's pixels depend on the settings (size, glyphs, line height, background, anchoring) and on
// the lines whose glyphs reach it, drawn in order. So: any change of the settings draws
// everything; otherwise the picture is moved by as many rows as the lines moved, and the rows
// that nothing kept right are drawn again: the rows the move uncovered, and the rows of every
// line that is new, gone or different (bytes, runs, colors or selected part). With glyphs that
// fill their bands exactly, a line owns its band and is drawn whole into it; with glyphs that
// reach into a neighbour's rows (compact lines), every line touching a redrawn row is drawn into
// a scratch picture whose rows are then copied over, so no row is drawn twice.

struct text_paint_work {
    using memory_type = text_picture_memory;

    static memory_type::settings settings_of(const vorn_text_model& model,
                                             const glyph_table& glyphs, const vorn_bitmap& target) {
        memory_type::settings s;
        s.target = &target;
        s.pixels = target.data();
        s.width = target.width();
        s.height = target.height();
        s.glyphs = &glyphs;
        s.generation = glyphs.generation();
        s.line_height = model.line_height();
        s.bands = glyphs_fill_bands(glyphs, s.line_height);
        int tallest = s.line_height;
        if (!s.bands) {
            tallest = 1;
            for (int code = glyph_table::first_code; code <= glyph_table::last_code; code++)
                if (const glyph* g = glyphs.lookup((unsigned char)code))
                    tallest = std::max(tallest, g->height);
        }
        s.extent = tallest;
        s.background = model.background;
        s.top_anchored = model.top_anchored;
        s.split = model.split_layout();
        return s;
    }

    static bool same_color(const vorn_color& a, const vorn_color& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }

    static bool same_settings(const memory_type::settings& a, const memory_type::settings& b) {
        return a.target == b.target && a.pixels == b.pixels && a.width == b.width &&
               a.height == b.height && a.glyphs == b.glyphs && a.generation == b.generation &&
               a.line_height == b.line_height && a.extent == b.extent && a.bands == b.bands &&
               same_color(a.background, b.background) && a.top_anchored == b.top_anchored &&
               same_split(a.split, b.split);
    }

    static bool same_split(const vorn_view_split& a, const vorn_view_split& b) {
        return a.shown == b.shown &&
               (!a.shown || (a.upper_height == b.upper_height && a.divider_top == b.divider_top &&
                             a.lower_top == b.lower_top && a.tail_lines == b.tail_lines));
    }

    // The visible lines as the model shows them now.
    static void take_layout(vorn_text_model& model, const vorn_view_split& split,
                            memory_type::layout* out) {
        out->clear();
        out->lower_begin = SIZE_MAX;
        model.for_each_visible_line([&](int n, const vorn_textctrl_line* line, int top) {
            memory_type::slot s;
            s.line = n;
            s.top = top;
            s.part = split.shown && top >= split.lower_top ? 1 : 0;
            if (s.part == 1 && out->lower_begin == SIZE_MAX)
                out->lower_begin = out->slots.size();
            s.present = line != nullptr;
            if (line) {
                int from = 0, to = -1;
                if (model.line_selection_range(n, &from, &to)) {
                    s.selected = true;
                    s.selected_from = from;
                    s.selected_to = to;
                }
                if (model.line_highlight_range(n, &from, &to)) {
                    s.highlighted = true;
                    s.highlighted_from = from;
                    s.highlighted_to = to;
                }
                s.first_run = out->runs.size();
                s.first_byte = out->bytes.size();
                model.for_each_piece(line, [out](const vorn_text_piece& c) {
                    out->runs.push_back({c.length, c.color});
                    out->bytes.insert(out->bytes.end(), c.text, c.text + c.length);
                });
                s.run_count = out->runs.size() - s.first_run;
                s.byte_count = out->bytes.size() - s.first_byte;
            }
            out->slots.push_back(s);
        });
        if (out->lower_begin == SIZE_MAX)
            out->lower_begin = out->slots.size();
    }

    static bool same_line(const memory_type::layout& la, const memory_type::slot& a,
                          const memory_type::layout& lb, const memory_type::slot& b) {
        if (a.present != b.present || a.selected != b.selected || a.run_count != b.run_count ||
            a.byte_count != b.byte_count)
            return false;
        if (a.selected && (a.selected_from != b.selected_from || a.selected_to != b.selected_to))
            return false;
        if (a.highlighted != b.highlighted ||
            (a.highlighted &&
             (a.highlighted_from != b.highlighted_from || a.highlighted_to != b.highlighted_to)))
            return false;
        for (size_t i = 0; i < a.run_count; i++) {
            const memory_type::run& ra = la.runs[a.first_run + i];
            const memory_type::run& rb = lb.runs[b.first_run + i];
            if (ra.length != rb.length || !same_color(ra.color, rb.color))
                return false;
        }
        return a.byte_count == 0 ||
               memcmp(&la.bytes[a.first_byte], &lb.bytes[b.first_byte], a.byte_count) == 0;
    }

    // The slot showing line n, or null: the slots hold consecutive lines, downwards from the
    // bottom line or upwards from the top one.
    static memory_type::slot* find(memory_type::layout& l, int n, int step) {
        if (l.slots.empty())
            return nullptr;
        const long long index = ((long long)n - l.slots.front().line) * step;
        if (index < 0 || index >= (long long)l.slots.size())
            return nullptr;
        memory_type::slot* s = &l.slots[(size_t)index];
        return s->line == n ? s : nullptr;
    }

    static void mark(std::vector<uint8_t>& dirty, long long first, long long last) {
        const long long rows = (long long)dirty.size();
        first = std::max(first, 0LL);
        last = std::min(last, rows - 1);
        for (long long y = first; y <= last; y++)
            dirty[(size_t)y] = 1;
    }

    static bool any_marked(const std::vector<uint8_t>& dirty, long long first, long long last) {
        first = std::max(first, 0LL);
        last = std::min(last, (long long)dirty.size() - 1);
        for (long long y = first; y <= last; y++)
            if (dirty[(size_t)y])
                return true;
        return false;
    }

    // A picture without a usable size or font shows nothing worth keeping.
    static bool usable(const memory_type::settings& now) {
        return now.line_height >= 1 && now.width >= 1 && now.height >= 1 && now.pixels;
    }

    // Plans the paint: memory.next holds the model's lines (when usable); returns false when
    // everything must be drawn, else sets scroll (rows the picture moves up), memory.dirty and
    // the slots to redraw.
    static bool plan(vorn_text_model& model, const memory_type::settings& now, memory_type& m,
                     int* scroll) {
        *scroll = 0;
        m.next.clear();
        if (!usable(now))
            return false;
        take_layout(model, now.split, &m.next);
        if (!m.valid || !same_settings(m.drawn, now))
            return false;
        if (now.split.shown)
            return plan_split(now, m);
        const int step = now.top_anchored ? 1 : -1;

        // How far the lines moved: the same for every line both pictures show.
        bool aligned = false;
        int moved = 0;
        for (const memory_type::slot& s : m.next.slots) {
            const memory_type::slot* old = find(m.shown, s.line, step);
            if (!old)
                continue;
            const int d = old->top - s.top;
            if (!aligned) {
                moved = d;
                aligned = true;
            } else if (d != moved) {
                return false;
            }
        }
        if (!aligned && !(m.next.slots.empty() && m.shown.slots.empty()))
            return false;
        if (moved >= now.height || moved <= -now.height)
            return false;

        const int rows = now.height;
        const int extent = now.extent;
        m.dirty.assign((size_t)rows, 0);
        if (moved > 0)
            mark(m.dirty, rows - moved, rows - 1);
        else if (moved < 0)
            mark(m.dirty, 0, -moved - 1);
        for (memory_type::slot& s : m.next.slots) {
            s.redraw = false;
            const memory_type::slot* old = find(m.shown, s.line, step);
            if (!old || !same_line(m.shown, *old, m.next, s))
                mark(m.dirty, s.top, (long long)s.top + extent - 1);
        }
        for (const memory_type::slot& old : m.shown.slots)
            if (!find(m.next, old.line, step))
                mark(m.dirty, (long long)old.top - moved, (long long)old.top - moved + extent - 1);

        widen_to_bands(now, m);
        *scroll = moved;
        return true;
    }

    static void widen_to_bands(const memory_type::settings& now, memory_type& m) {
        if (!now.bands)
            return;
        // A line owns its band: one touched row and the whole band is drawn again.
        const int extent = now.extent;
        for (memory_type::slot& s : m.next.slots)
            s.redraw = any_marked(m.dirty, s.top, (long long)s.top + extent - 1);
        for (const memory_type::slot& s : m.next.slots)
            if (s.redraw)
                mark(m.dirty, s.top, (long long)s.top + extent - 1);
    }

    // A split view never moves its picture: the parts scroll apart (new lines move the lower
    // one, the player the upper one). With the same settings each part's k-th line sits on the
    // same rows as before, so a line is drawn again only where the text shown there changed.
    static bool plan_split(const memory_type::settings& now, memory_type& m) {
        const int extent = now.extent;
        m.dirty.assign((size_t)now.height, 0);
        const size_t old_bounds[3] = {0, m.shown.lower_begin, m.shown.slots.size()};
        const size_t new_bounds[3] = {0, m.next.lower_begin, m.next.slots.size()};
        for (int part = 0; part < 2; part++) {
            const size_t old_count = old_bounds[part + 1] - old_bounds[part];
            const size_t new_count = new_bounds[part + 1] - new_bounds[part];
            for (size_t k = 0; k < std::max(old_count, new_count); k++) {
                const memory_type::slot* old =
                    k < old_count ? &m.shown.slots[old_bounds[part] + k] : nullptr;
                memory_type::slot* now_slot =
                    k < new_count ? &m.next.slots[new_bounds[part] + k] : nullptr;
                if (now_slot)
                    now_slot->redraw = false;
                if (old && now_slot && old->top == now_slot->top &&
                    same_line(m.shown, *old, m.next, *now_slot))
                    continue;
                if (now_slot)
                    mark(m.dirty, now_slot->top, (long long)now_slot->top + extent - 1);
                if (old)
                    mark(m.dirty, old->top, (long long)old->top + extent - 1);
            }
        }
        widen_to_bands(now, m);
        return true;
    }

    static void report(const std::vector<uint8_t>& dirty, int scroll,
                       text_picture_changes* changes) {
        changes->scroll_rows = scroll;
        changes->whole = scroll != 0;
        const int rows = (int)dirty.size();
        for (int y = 0; y < rows;) {
            if (!dirty[(size_t)y]) {
                y++;
                continue;
            }
            int last = y;
            while (last + 1 < rows && dirty[(size_t)last + 1])
                last++;
            changes->rows.push_back({y, last});
            y = last + 1;
        }
    }

    static void draw_rows(vorn_text_model& model, const glyph_table& glyphs, vorn_bitmap* target,
                          memory_type& m, const memory_type::settings& now,
                          const text_row_range& r) {
        if (now.bands) {
            target->ClearRows(r.first, r.last, &model.background);
            for (const memory_type::slot& s : m.next.slots)
                if (s.redraw && s.present && s.top <= r.last &&
                    (long long)s.top + now.extent - 1 >= r.first)
                    draw_line(model, glyphs, target, s.line, model.line(s.line), s.top);
            if (now.split.shown)
                draw_divider(now.split, target, r.first, r.last);
            return;
        }
        if (m.scratch.width() != now.width || m.scratch.height() != now.height ||
            m.scratch.scale() != target->scale())
            m.scratch.Create(now.width, now.height, target->scale());
        const int count = r.last - r.first + 1;
        m.scratch.ClearRows(0, count - 1, &model.background);
        for (const memory_type::slot& s : m.next.slots)
            if (s.present && s.top <= r.last && (long long)s.top + now.extent - 1 >= r.first)
                draw_line(model, glyphs, &m.scratch, s.line, model.line(s.line), s.top - r.first);
        const size_t stride = (size_t)target->stride();
        memcpy(target->data() + (size_t)r.first * stride, m.scratch.data(), (size_t)count * stride);
        if (now.split.shown)
            draw_divider(now.split, target, r.first, r.last);
    }

    static void paint(vorn_text_model& model, const glyph_table& glyphs, vorn_bitmap* target,
                      memory_type* memory, text_picture_changes* changes) {
        std::lock_guard<std::recursive_mutex> hold(model.lock);
        const memory_type::settings now = settings_of(model, glyphs, *target);
        int scroll = 0;
        if (!plan(model, now, *memory, &scroll)) {
            paint_text_model(model, glyphs, target);
            memory->valid = usable(now);
            std::swap(memory->shown, memory->next);
            memory->drawn = now;
            if (changes)
                changes->whole = true;
            return;
        }
        if (scroll != 0)
            target->ScrollRows(scroll);
        text_picture_changes* out = changes ? changes : &memory->drawn_rows;
        out->reset();
        report(memory->dirty, scroll, out);
        for (const text_row_range& r : out->rows)
            draw_rows(model, glyphs, target, *memory, now, r);
        std::swap(memory->shown, memory->next);
    }

    static void plan_only(vorn_text_model& model, const glyph_table& glyphs,
                          const vorn_bitmap& target, memory_type* memory,
                          text_picture_changes* changes) {
        std::lock_guard<std::recursive_mutex> hold(model.lock);
        const memory_type::settings now = settings_of(model, glyphs, target);
        int scroll = 0;
        if (!plan(model, now, *memory, &scroll)) {
            changes->whole = true;
            return;
        }
        report(memory->dirty, scroll, changes);
    }
};

void paint_text_model(vorn_text_model& model, const glyph_table& glyphs, vorn_bitmap* target,
                      text_picture_memory* memory, text_picture_changes* changes) {
    if (changes)
        changes->reset();
    if (!memory) {
        paint_text_model(model, glyphs, target);
        if (changes)
            changes->whole = true;
        return;
    }
    text_paint_work::paint(model, glyphs, target, memory, changes);
}

void plan_text_paint(vorn_text_model& model, const glyph_table& glyphs, const vorn_bitmap& target,
                     text_picture_memory* memory, text_picture_changes* changes) {
    changes->reset();
    text_paint_work::plan_only(model, glyphs, target, memory, changes);
}

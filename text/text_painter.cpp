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

void draw_line(const vorn_text_model& model, const glyph_table& glyphs, vorn_bitmap* target, int n,
               const vorn_textctrl_line* line, int top) {
    int from = 0, to = -1;
    const bool any = model.line_selection_range(n, &from, &to);
    int x = 1;
    int offset = 0; // of the piece's first byte within the line
    model.for_each_piece(line, [&](const vorn_text_piece& c) {
        const int end = offset + c.length; // one past the piece's last byte
        if (!any || to < offset || from >= end) {
            draw_piece(target, glyphs, c.text, c.length, x, top, &c.color, false);
        } else {
            const int in_from = from > offset ? from - offset : 0;
            const long long last = to == INT_MAX ? (long long)end - 1 : to;
            const int in_to = last < end - 1 ? (int)(last - offset) : c.length - 1;
            draw_piece(target, glyphs, c.text, in_from, x, top, &c.color, false);
            draw_piece(target, glyphs, c.text + in_from, in_to - in_from + 1, x, top, &c.color,
                       true);
            draw_piece(target, glyphs, c.text + in_to + 1, c.length - in_to - 1, x, top, &c.color,
                       false);
        }
        offset = end;
    });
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
    if (!glyphs_fill_bands(glyphs, height)) {
        target->Clear(&model.background);
        model.for_each_visible_line([&](int n, const vorn_textctrl_line* line, int top) {
            if (line)
                draw_line(model, glyphs, target, n, line, top);
        });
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
        return s;
    }

    static bool same_color(const vorn_color& a, const vorn_color& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }

    static bool same_settings(const memory_type::settings& a, const memory_type::settings& b) {
        return a.target == b.target && a.pixels == b.pixels && a.width == b.width &&
               a.height == b.height && a.glyphs == b.glyphs && a.generation == b.generation &&
               a.line_height == b.line_height && a.extent == b.extent && a.bands == b.bands &&
               same_color(a.background, b.background) && a.top_anchored == b.top_anchored;
    }

    // The visible lines as the model shows them now.
    static void take_layout(vorn_text_model& model, memory_type::layout* out) {
        out->clear();
        model.for_each_visible_line([&](int n, const vorn_textctrl_line* line, int top) {
            memory_type::slot s;
            s.line = n;
            s.top = top;
            s.present = line != nullptr;
            if (line) {
                int from = 0, to = -1;
                if (model.line_selection_range(n, &from, &to)) {
                    s.selected = true;
                    s.selected_from = from;
                    s.selected_to = to;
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
    }

    static bool same_line(const memory_type::layout& la, const memory_type::slot& a,
                          const memory_type::layout& lb, const memory_type::slot& b) {
        if (a.present != b.present || a.selected != b.selected || a.run_count != b.run_count ||
            a.byte_count != b.byte_count)
            return false;
        if (a.selected && (a.selected_from != b.selected_from || a.selected_to != b.selected_to))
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
        take_layout(model, &m.next);
        if (!m.valid || !same_settings(m.drawn, now))
            return false;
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

        if (now.bands) {
            // A line owns its band: one touched row and the whole band is drawn again.
            for (memory_type::slot& s : m.next.slots)
                s.redraw = any_marked(m.dirty, s.top, (long long)s.top + extent - 1);
            for (const memory_type::slot& s : m.next.slots)
                if (s.redraw)
                    mark(m.dirty, s.top, (long long)s.top + extent - 1);
        }
        *scroll = moved;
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

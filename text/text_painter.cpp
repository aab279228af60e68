// Painting a text model: bottom-up (or top-anchored) over the visible lines, each chunk in at
// most three pieces around the selection.
#include "text/text_painter.h"

#include "util/debug_log.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// A piece is copied here to be drawn as text; a chunk never holds more than the longest run.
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
    int offset = 0; // of the chunk's first byte within the line
    for (const vorn_textctrl_chunk* c = line->first; c; c = c->next) {
        const int end = offset + c->length; // one past the chunk's last byte
        if (!any || to < offset || from >= end) {
            draw_piece(target, glyphs, c->text, c->length, x, top, &c->color, false);
        } else {
            const int in_from = from > offset ? from - offset : 0;
            const long long last = to == INT_MAX ? (long long)end - 1 : to;
            const int in_to = last < end - 1 ? (int)(last - offset) : c->length - 1;
            draw_piece(target, glyphs, c->text, in_from, x, top, &c->color, false);
            draw_piece(target, glyphs, c->text + in_from, in_to - in_from + 1, x, top, &c->color,
                       true);
            draw_piece(target, glyphs, c->text + in_to + 1, c->length - in_to - 1, x, top,
                       &c->color, false);
        }
        offset = end;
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

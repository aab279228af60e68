// vorn_text_model's view: scrolling, the split view, the pointer, the selection and the highlight.
#include "text/vorn_text_model.h"

#include "util/debug_log.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

// Rounds towards minus infinity, also for negative numerators (pointer above the control).
int floor_div(int a, int b) {
    int q = a / b;
    // C++ division truncates towards zero, so the quotient is lowered by one when there is a
    // remainder and the signs differ: floor_div(-1, 20) gives 0 from the division, then -1.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        q--;
    return q;
}

} // namespace

// ---------------------------------------------------------------- scrolling

int vorn_text_model::get_visible_line_count() const {
    // A zero or negative line height would divide by zero below, so a fixed fallback count is
    // returned instead.
    if (height_of_line < 1) {
        vorn_log_if(log_warnings,
                    "Error in vorn_textctrl::get_visible_line_count(), font height %d.\n",
                    height_of_line);
        return fallback_visible_lines;
    }
    const int count = height_px / height_of_line;
    // A control shorter than one line still reports one visible line.
    return count < 1 ? 1 : count;
}

void vorn_text_model::scroll_to_line(int n) {
    // When the view is not anchored at the top, view_line is the bottom line shown, so the upper
    // bound lets it run a page past last_line.
    const int highest = top_anchored ? last_line : last_line + get_visible_line_count();
    if (n > highest)
        n = highest;
    // The lower clamp comes second, so first_kept wins when it exceeds the upper bound.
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
    const int bottom = n + get_view_line_count();
    scroll_to_line(bottom);
    return bottom;
}

// Mirrors scroll_to_offset: for a bottom-anchored view, first is the top of the page (view_line
// minus a page) counted from first_kept, so the thumb and scroll_to_offset agree.
void vorn_text_model::get_scroll_range(int* first, int* last, int* page) const {
    const int visible = get_view_line_count();
    if (top_anchored) {
        *first = view_line - first_kept;
        *last = last_line - first_kept + visible + 1;
    } else {
        *first = view_line - visible - first_kept;
        *last = last_line - first_kept;
    }
    *page = visible;
}

// ---------------------------------------------------------------- the split view

vorn_view_split vorn_text_model::split_layout() const {
    vorn_view_split s;
    const int lh = height_of_line;
    // A split is shown only for a held, bottom-anchored view with a usable line height; otherwise
    // s stays as default-constructed.
    if (!split_when_held || !view_held || top_anchored || lh < 1)
        return s;
    const int page = height_px / lh;
    const int tail = std::max(page / split_tail_fraction, split_min_tail_lines);
    // The lower part ends where the unsplit view ends (one row under its last line), so its
    // lines sit on the same rows they had before the view was held.
    const long long lower_top = (long long)height_px - 1 - (long long)tail * lh;
    const long long divider_top = lower_top - split_divider_rows;
    // The upper part must hold at least one whole line, or no split is shown.
    if (divider_top / lh < 1)
        return s;
    s.shown = true;
    s.upper_height = (int)divider_top;
    s.divider_top = (int)divider_top;
    s.lower_top = (int)lower_top;
    s.upper_lines = (int)(divider_top / lh);
    s.tail_lines = tail;
    return s;
}

int vorn_text_model::get_view_line_count() const {
    const vorn_view_split split = split_layout();
    // With a split, scrolling and paging work on the upper part only.
    return split.shown ? split.upper_lines : get_visible_line_count();
}

vorn_text_model::view_part vorn_text_model::part_at(int y) const {
    const vorn_view_split split = split_layout();
    // Rows from lower_top down belong to the lower part; the divider and everything above it
    // belong to the upper part.
    return split.shown && y >= split.lower_top ? lower_part : upper_part;
}

bool vorn_text_model::part_lines(view_part part, int* first, int* last) const {
    const int lh = height_of_line;
    const int h = height_px;
    // h must be at least 2 because the bottom-anchored case below computes (height - 2) / lh.
    if (lh < 1 || h < 2)
        return false;
    const vorn_view_split split = split_layout();
    long long from, to;
    if (top_anchored) {
        if (part != upper_part)
            return false;
        from = view_line < 0 ? 0 : view_line;
        // Rounds up so that a partly shown bottom line counts: h 100 and lh 30 give four lines.
        to = from + (h + lh - 1) / lh - 1;
    } else if (split.shown && part == lower_part) {
        to = last_line;
        // The lower part always shows the last tail_lines lines of the buffer, whatever view_line
        // is.
        from = (long long)last_line - split.tail_lines + 1;
    } else if (part == upper_part) {
        // The bottom line's top is height - lh - 1; a line k above it shows while its top is
        // below -lh, that is while k * lh <= height - 2.
        const int height = split.shown ? split.upper_height : h;
        to = view_line;
        // With height 100 and lh 20 this gives view_line - 4 to view_line, five lines with the top
        // one partly cut.
        from = (long long)view_line - (height - 2) / lh;
    } else {
        return false;
    }
    // The result is clipped to the kept lines; if nothing is left, the part shows no lines and
    // false is returned.
    from = std::max<long long>(from, first_kept);
    to = std::min<long long>(to, last_line);
    if (from > to)
        return false;
    *first = (int)from;
    *last = (int)to;
    return true;
}

bool vorn_text_model::line_top_in_part(view_part part, int n, int* top) const {
    int first = 0, last = 0;
    if (!part_lines(part, &first, &last) || n < first || n > last)
        return false;
    const int lh = height_of_line;
    if (top_anchored) {
        *top = (n - (view_line < 0 ? 0 : view_line)) * lh;
        return true;
    }
    const vorn_view_split split = split_layout();
    if (split.shown && part == upper_part)
        *top = split.upper_height - lh - 1 - (view_line - n) * lh;
    else
        *top = height_px - lh - 1 - ((part == lower_part ? last_line : view_line) - n) * lh;
    return true;
}

// ---------------------------------------------------------------- selection

void vorn_text_model::clear_selection() {
    selection = vorn_text_selection();
    request_repaint();
}

void vorn_text_model::translate_xy_to_line_and_offset(int x, int y, int* line_index,
                                                      int* offset) const {
    // The divider belongs to the upper part, as its last row.
    const vorn_view_split split = split_layout();
    // A y inside the divider rows is moved onto the upper part's last row before the part is
    // chosen.
    if (split.shown && y >= split.upper_height && y < split.lower_top)
        y = split.upper_height - 1;
    translate_in_part(part_at(y), x, y, line_index, offset);
}

void vorn_text_model::translate_in_part(view_part part, int x, int y, int* line_index,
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
    const vorn_view_split split = split_layout();
    int n;
    int lowest = first_kept;
    // floor_div keeps a y above or below the area on the line beyond it instead of rounding
    // towards zero. Unsplit, with height 400 and lh 20, y 390 maps to view_line and y 360 to
    // view_line - 1.
    if (top_anchored)
        n = (view_line < 0 ? 0 : view_line) + floor_div(y, lh);
    else if (!split.shown)
        n = view_line + floor_div(y - (height_px - lh), lh);
    else if (part == upper_part)
        n = view_line + floor_div(y - (split.upper_height - lh), lh);
    else {
        n = last_line + floor_div(y - (height_px - lh), lh);
        // In the lower part the pointer cannot reach lines above the tail, even when dragged
        // upwards.
        lowest = std::max(first_kept, last_line - split.tail_lines + 1);
    }
    if (n > last_line)
        n = last_line;
    // This clamp comes after the one to last_line, so lowest wins if the two cross.
    if (n < lowest)
        n = lowest;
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
    // Adds up character widths until they reach x. With widths of 6 and x 10, the sum reaches 12
    // at the second character, so the offset is 1. The loop header increments index once more
    // after the hit, hence index - 1. If x lies past the text, the offset is the line length.
    const int target = x < 0 ? 0 : x;
    int sum = 0;
    int index = 0;
    bool found = false;
    for_each_piece(l, [&](const vorn_text_piece& p) {
        for (int i = 0; i < p.length && !found; i++, index++) {
            sum += char_widths[(unsigned char)p.text[i]];
            found = sum >= target;
        }
    });
    *line_index = n;
    *offset = found ? index - 1 : index;
}

bool vorn_text_model::line_selection_range(int n, int* from, int* to) const {
    const vorn_text_selection& s = selection;
    // Offsets are inclusive; INT_MAX stands for the rest of the line.
    if (!s.selection_active || n < s.sel_start_line || n > s.sel_end_line)
        return false;
    *from = n == s.sel_start_line ? s.sel_start_offset : 0;
    *to = n == s.sel_end_line ? s.sel_end_offset : INT_MAX;
    return true;
}

bool vorn_text_model::selection_text(std::string* out) const {
    const vorn_text_selection& s = selection;
    std::string text;
    // Stops and returns false at the first missing line, leaving *out untouched.
    for (int n = s.sel_start_line; n <= s.sel_end_line; n++) {
        const vorn_textctrl_line* l = line(n);
        if (!l) {
            vorn_log_if(log_warnings, "Error in copy_selection_to_clipboard(), line %d NULL.\n", n);
            return false;
        }
        const int from = n == s.sel_start_line ? s.sel_start_offset : 0;
        const int to = n == s.sel_end_line ? s.sel_end_offset : INT_MAX;
        int index = 0;
        for_each_piece(l, [&](const vorn_text_piece& p) {
            for (int i = 0; i < p.length; i++, index++)
                if (index >= from && index <= to)
                    text += p.text[i];
        });
        // A newline is added only after a hard line end, so wrapped lines join without a break;
        // none is added after the last line.
        if (n < s.sel_end_line && l->hard_end)
            text += '\n';
    }
    *out = std::move(text);
    return true;
}

// ---------------------------------------------------------------- the highlight

void vorn_text_model::mark_from(int line_index, int offset, int length) {
    marked.active = 1;
    marked.start_line = line_index;
    marked.start_offset = offset;
    // A match holds no newline: past the end of a line it goes on in the wrapped line below.
    int n = line_index;
    // end is the inclusive last character, and a length below 1 counts as 1. Offset 78 with length
    // 5 on an 80-character soft-wrapped line ends at offset 2 of the next line.
    int end = offset + std::max(length, 1) - 1;
    // The walk stops at last_line or at a hard end, so end can stay past that line's length.
    while (end >= line_length(n) && n < last_line && line(n) && !line(n)->hard_end) {
        end -= line_length(n);
        n++;
    }
    marked.end_line = n;
    marked.end_offset = end;
}

bool vorn_text_model::set_highlight(text_place at, int length) {
    int n = 0, offset = 0;
    if (!locate(at, &n, &offset)) {
        clear_highlight();
        return false;
    }
    // Place and length are kept so that relocate_highlight can work out the line and offset again
    // from them.
    marked_at = at;
    marked_length = length;
    mark_from(n, offset, length);
    request_repaint();
    return true;
}

void vorn_text_model::clear_highlight() {
    // Asks for a repaint only when something was highlighted.
    if (!marked.active)
        return;
    marked = vorn_text_highlight();
    request_repaint();
}

void vorn_text_model::relocate_highlight() {
    if (!marked.active)
        return;
    int n = 0, offset = 0;
    // A place that no longer locates drops the highlight; no repaint is asked for here.
    if (locate(marked_at, &n, &offset))
        mark_from(n, offset, marked_length);
    else
        marked = vorn_text_highlight();
}

bool vorn_text_model::line_highlight_range(int n, int* from, int* to) const {
    const vorn_text_highlight& h = marked;
    if (!h.active || n < h.start_line || n > h.end_line)
        return false;
    *from = n == h.start_line ? h.start_offset : 0;
    *to = n == h.end_line ? h.end_offset : INT_MAX;
    return true;
}

// vorn_textctrl: painting the visible lines, the mouse (selection, auto-scroll, links) and the
// color flashes of the scrollback pane.
#include "text/vorn_textctrl.h"

#include "hud/vorn_font.h"
#include "text/clipboard.h"
#include "text/text_painter.h"
#include "text/url_finder.h"
#include "util/debug_log.h"

#include <algorithm>
#include <climits>
#include <cstring>

wxBEGIN_EVENT_TABLE(vorn_textctrl, vorn_embedded_window)
    EVT_MOUSE_EVENTS(vorn_textctrl::mouse_handler)
        EVT_MOUSE_CAPTURE_LOST(vorn_textctrl::on_capture_lost)
            EVT_SET_FOCUS(vorn_textctrl::on_set_focus) wxEND_EVENT_TABLE()

                vorn_textctrl::vorn_textctrl(wxWindow* parent, panel_host* host,
                                             const wxString& name, vorn_font* text_font)
    : vorn_embedded_window(parent, host, wxID_ANY, name), host(host), font(text_font) {
    if (font)
        text.compute_char_widths(font->glyphs(), false);
    text.repaint_request = [this] { request_repaint(); };
}

int vorn_textctrl::accessible_line_count() const {
    return text.current_line() + 1;
}

void vorn_textctrl::accessible_line(int n, std::string* out, bool* hard_end) const {
    const vorn_textctrl_line* l = text.line(n);
    *hard_end = l && l->hard_end;
    text.line_text(n, out);
}

int vorn_textctrl::accessible_line_length(int n, bool* hard_end) const {
    const vorn_textctrl_line* l = text.line(n);
    *hard_end = l && l->hard_end;
    return text.line_length(n);
}

// The lines show as the painter draws them: bottom-up from the bottom line (or top-down from the
// top line of a pane read from the top), each line_height high, text from x = 1; a split view's
// upper part first, then its lower part. A line that shows in both parts answers for the upper
// one, where the player scrolled to.
bool vorn_textctrl::accessible_shown_lines(int* first, int* last) const {
    int upper_first = 0, upper_last = 0, lower_first = 0, lower_last = 0;
    const bool upper = text.part_lines(vorn_text_model::upper_part, &upper_first, &upper_last);
    const bool lower = text.part_lines(vorn_text_model::lower_part, &lower_first, &lower_last);
    if (!upper && !lower)
        return false;
    *first = upper ? (lower ? std::min(upper_first, lower_first) : upper_first) : lower_first;
    *last = upper ? (lower ? std::max(upper_last, lower_last) : upper_last) : lower_last;
    return true;
}

bool vorn_textctrl::accessible_line_box(int n, int* top, int* height) const {
    if (!text.line_top_in_part(vorn_text_model::upper_part, n, top) &&
        !text.line_top_in_part(vorn_text_model::lower_part, n, top))
        return false;
    *height = text.line_height();
    return true;
}

void vorn_textctrl::accessible_char_box(int n, int column, int* left, int* width) const {
    const int* widths = text.char_width();
    int x = 1, index = 0;
    *width = 0;
    bool found = false;
    text.for_each_piece(text.line(n), [&](const vorn_text_piece& p) {
        for (int i = 0; i < p.length && !found; i++, index++) {
            const int w = widths[(unsigned char)p.text[i]];
            if (index == column) {
                *width = w;
                found = true;
                return;
            }
            x += w;
        }
    });
    *left = x;
}

bool vorn_textctrl::accessible_hit(int x, int y, int* line, int* column) const {
    int first = 0, last = 0;
    const vorn_text_model::view_part part = text.part_at(y);
    if (x < 0 || y < 0 || x >= text.control_width() || y >= text.control_height() ||
        !text.part_lines(part, &first, &last))
        return false;
    const int height = text.line_height();
    for (int n = first; n <= last; n++) {
        int top = 0;
        if (!text.line_top_in_part(part, n, &top) || y < top || y >= top + height)
            continue;
        const int* widths = text.char_width();
        int edge = 1, index = 0;
        bool found = false;
        text.for_each_piece(text.line(n), [&](const vorn_text_piece& p) {
            for (int i = 0; i < p.length && !found; i++, index++) {
                edge += widths[(unsigned char)p.text[i]];
                found = x < edge;
            }
        });
        *line = n;
        *column = found ? index - 1 : index;
        return true;
    }
    return false;
}

void vorn_textctrl::set_font(vorn_font* new_font, bool compact_mode) {
    font = new_font;
    if (font)
        text.set_font(font->glyphs(), compact_mode);
}

void vorn_textctrl::on_resize(bool buffer_recreated) {
    if (buffer_recreated)
        picture.forget();
    int w, h;
    GetSize(&w, &h);
    text.on_resize(w, h);
}

const glyph_table& vorn_textctrl::glyphs() const {
    static const glyph_table no_glyphs;
    return font ? font->glyphs() : no_glyphs;
}

void vorn_textctrl::repaint_internal(vorn_bitmap* target) {
    if (target == &back_buffer())
        paint_text_model(text, glyphs(), target, &picture, &painted);
    else
        paint_text_model(text, glyphs(), target);
}

void vorn_textctrl::render(vorn_bitmap* target) {
    repaint_internal(target);
    if (target != &back_buffer() || !painted.any())
        return;
    // Rows drawn that this paint does not put on screen (text changed without a request, or
    // after the rows were planned) are asked for, so the screen never keeps an older picture.
    const wxRegion& area = GetUpdateRegion();
    const int w = target->width();
    if (painted.whole) {
        if (area.Contains(wxRect(0, 0, w, target->height())) != wxInRegion)
            vorn_embedded_window::request_repaint();
        return;
    }
    for (const text_row_range& r : painted.rows) {
        const wxRect rows(0, r.first, w, r.last - r.first + 1);
        if (area.Contains(rows) != wxInRegion)
            vorn_embedded_window::request_repaint(rows.x, rows.y, rows.width, rows.height);
    }
}

void vorn_textctrl::request_repaint() {
    plan_text_paint(text, glyphs(), back_buffer(), &picture, &planned);
    const int w = back_buffer().width();
    if (planned.whole) {
        vorn_embedded_window::request_repaint();
    } else if (planned.rows.empty()) {
        // Callers also ask before they change the model (a clear asks while clearing the
        // selection, before the text goes). A paint must follow all the same: one row costs
        // next to nothing, and the paint asks for whatever it then finds changed.
        vorn_embedded_window::request_repaint(0, 0, w, 1);
    } else {
        for (const text_row_range& r : planned.rows)
            vorn_embedded_window::request_repaint(0, r.first, w, r.last - r.first + 1);
    }
}

void vorn_textctrl::mouse_handler(wxMouseEvent& event) {
    autoscroll_lines = 0;
    const bool left_release = event.LeftUp();
    const bool buttons = event.LeftIsDown() || event.MiddleIsDown() || event.RightIsDown();
    const int rotation = event.GetWheelRotation();
    if (!buttons && rotation == 0 && !left_release)
        return;
    if (ignore_until_button_up) {
        if (left_release)
            ignore_until_button_up = 0;
        return;
    }
    if (rotation != 0) {
        if (owner_display) {
            owner_display->hold_if_following();
            if (rotation > 0)
                owner_display->scroll_up(3);
            else
                owner_display->scroll_down(3);
        }
        return;
    }
    if (!event.LeftIsDown() && !left_release) { // the right or the middle button is down
        if (owner_display)
            owner_display->follow_if_held();
        return;
    }

    int x = event.GetX(), y = event.GetY();
    int w, h;
    GetSize(&w, &h);
    if (x < 0) {
        // Past the left edge means the end of the line above.
        x = w;
        y -= text.line_height();
    }
    // A press maps to the part under the pointer, and the drag that follows stays in it.
    int line = 0, offset = 0;
    if (event.LeftDown()) {
        drag_part = text.part_at(y);
        text.translate_xy_to_line_and_offset(x, y, &line, &offset);
    } else {
        text.translate_in_part(drag_part, x, y, &line, &offset);
    }
    vorn_text_selection& s = text.selection;
    // Only the held view scrolls under a drag: the lower part of a split view always shows the
    // newest lines, and its rows are all a drag there can reach.
    const vorn_view_split split = text.split_layout();
    const bool in_lower = split.shown && drag_part == vorn_text_model::lower_part;
    const int part_height = split.shown && !in_lower ? split.upper_height : h;

    if (event.LeftDown()) {
        if (url_clicked_on(line, offset) == 1)
            return;
        dragging = 1;
        s.selection_active = 0;
        s.anchor_line = s.cursor_line = line;
        s.anchor_offset = s.cursor_offset = offset;
        request_repaint();
        if (!HasCapture())
            CaptureMouse();
    } else if (event.Dragging() || (event.Moving() && event.LeftIsDown())) {
        s.cursor_line = line;
        s.cursor_offset = offset;
        const int py = event.GetY();
        if (in_lower) {
            // The part's own lines only (the pointer was mapped into them): no scrolling.
        } else if (py < 0) {
            autoscroll_lines = (int)((2LL * py * text.line_height()) / (h > 0 ? h : 1));
            start_autoscroll();
            text.translate_in_part(drag_part, 0, 0, &s.cursor_line, &s.cursor_offset);
        } else if (py > part_height) {
            autoscroll_lines =
                (int)((2LL * (py - part_height) * text.line_height()) / (h > 0 ? h : 1));
            start_autoscroll();
            text.translate_in_part(drag_part, 0, 2 * part_height, &s.cursor_line, &s.cursor_offset);
        } else if ((s.cursor_line != s.anchor_line || s.cursor_offset != s.anchor_offset) &&
                   owner_display) {
            owner_display->hold_if_following();
        }
    }
    if (left_release && dragging == 1) {
        dragging = 0;
        s.cursor_line = line;
        s.cursor_offset = offset;
        if (HasCapture())
            ReleaseMouse();
    }
    if (s.cursor_line != s.anchor_line || s.cursor_offset != s.anchor_offset) {
        s.selection_active = 1;
        normalise_selection();
    } else if (s.selection_active) {
        normalise_selection();
    }
}

void vorn_textctrl::on_capture_lost(wxMouseCaptureLostEvent&) {
    vorn_log_if(log_warnings, "vorn_textctrl::mouse_event_handler()\n");
    if (text.selection.selection_active)
        normalise_selection();
    text.selection.selection_active = 0;
    dragging = 0;
}

// Panels never keep the keyboard focus: it goes back to the input line.
void vorn_textctrl::on_set_focus(wxFocusEvent& event) {
    if (!return_focus())
        event.Skip();
}

void vorn_textctrl::normalise_selection() {
    vorn_text_selection& s = text.selection;
    if (s.anchor_line < s.cursor_line) {
        s.sel_start_line = s.anchor_line;
        s.sel_start_offset = s.anchor_offset;
        s.sel_end_line = s.cursor_line;
        s.sel_end_offset = s.cursor_offset;
    } else if (s.anchor_line == s.cursor_line) {
        s.sel_start_line = s.sel_end_line = s.anchor_line;
        s.sel_start_offset = std::min(s.anchor_offset, s.cursor_offset);
        s.sel_end_offset = std::max(s.anchor_offset, s.cursor_offset);
    } else {
        s.sel_start_line = s.cursor_line;
        s.sel_start_offset = s.cursor_offset;
        s.sel_end_line = s.anchor_line;
        s.sel_end_offset = s.anchor_offset;
    }
    copy_selection_to_clipboard();
    request_repaint();
}

void vorn_textctrl::copy_selection_to_clipboard() {
    std::string selected;
    if (text.selection_text(&selected))
        set_clipboard_data(selected);
}

int vorn_textctrl::url_clicked_on(int line, int offset) {
    if (host && !host->setting_value(setting::url_hotlinking))
        return 0;
    if (line < 0 || line >= text.line_capacity() || !text.line(line)) {
        if (line != 0)
            vorn_log_if(log_warnings, "Error in url_clicked_on(), null line %d.\n", line);
        return 0;
    }
    std::string joined;
    text.line_text(line, &joined);
    if ((int)joined.size() > max_url_line_chars)
        joined.resize(max_url_line_chars);
    clicked_url found;
    if (!url_at_click(joined.data(), (int)joined.size(), offset, &found))
        return 0;
    if (host)
        host->open_url(found.url.c_str());
    vorn_text_selection& s = text.selection;
    s.selection_active = 1;
    s.sel_start_line = s.sel_end_line = line;
    s.sel_start_offset = found.range.first;
    s.sel_end_offset = found.range.last;
    s.anchor_line = s.cursor_line = line;
    s.anchor_offset = found.range.first;
    s.cursor_offset = found.range.last;
    copy_selection_to_clipboard();
    request_repaint();
    ignore_until_button_up = 1;
    return 1;
}

void vorn_textctrl::start_autoscroll() {
    if (flash_steps == 0) {
        set_steps(autoscroll_steps, step_period_ms);
        start_animation(this);
    } else if (flash_steps < autoscroll_steps) {
        set_steps(autoscroll_steps, step_period_ms);
    }
}

void vorn_textctrl::parse_colorflash(const char* arguments) {
    int total = 0;
    if (!flashes.parse_colorflash(arguments, &total))
        return;
    // Every segment takes at least its own tick, also one with a negative duration: otherwise
    // the steps could end before the flash does and leave the background on a flash color.
    const int segments =
        flashes.flashes().empty() ? 1 : (int)flashes.flashes().front().segments.size();
    if (total < segments + 1)
        total = segments + 1;
    text.background = flashes.current_flash_color(text.base_background);
    if (flash_steps == 0) {
        set_steps(total, step_period_ms);
        start_animation(this);
    } else if (flash_steps < total) {
        set_steps(total, step_period_ms);
    }
    repaint_if_step_changed();
}

bool vorn_textctrl::animation_callback(int elapsed_ms) {
    advance_steps(elapsed_ms);
    const bool flashing = !flashes.empty();
    if (flashing)
        text.background = flashes.current_flash_color(text.base_background);

    bool scrolled = false;
    if (autoscroll_lines != 0 && flash_steps % 4 == 1) {
        if (flash_steps <= 3)
            set_steps(4, step_period_ms);
        vorn_text_selection& s = text.selection;
        if (owner_display) {
            owner_display->hold_if_following();
            if (autoscroll_lines < 0)
                owner_display->scroll_up(-autoscroll_lines);
            else
                owner_display->scroll_down(autoscroll_lines);
        }
        int w, h;
        GetSize(&w, &h);
        // A drag scrolls the held view only: in a split view, the upper part.
        const vorn_view_split split = text.split_layout();
        const int part_height = split.shown ? split.upper_height : h;
        if (autoscroll_lines < 0)
            text.translate_in_part(drag_part, 0, 0, &s.cursor_line, &s.cursor_offset);
        else
            text.translate_in_part(drag_part, 0, 4 * part_height, &s.cursor_line, &s.cursor_offset);
        normalise_selection();
        scrolled = true;
    }
    if (scrolled || flashing)
        repaint_if_step_changed();
    return flash_steps > 0;
}

// libFuzzer target: the ANSI pane over its scrollback store, fed server bytes in arbitrary pieces
// between scrolls, suspends, rerenders and clears, with the pane's invariants checked throughout.
#include "hud/glyph_table.h"
#include "hud/vorn_bitmap.h"
#include "text/ansi_display_core.h"
#include "text/ansi_parser.h"
#include "text/text_painter.h"
#include "text/vorn_text_model.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

// A broken invariant is a finding: name the check that failed and stop, so that libFuzzer
// keeps the input.
void require(bool ok, int line = __builtin_LINE()) {
    if (ok)
        return;
    fprintf(stderr, "fuzz_ansi_display: check at line %d failed\n", line);
    abort();
}

// A synthetic fixed-pitch font: every printable character 10 x 14 pixels.
constexpr int glyph_px = 10;
constexpr int glyph_height = 14;

const glyph_table& fixed_pitch() {
    static const glyph_table table = glyph_table::uniform(glyph_px, glyph_height, 255);
    return table;
}

// Input layout: [rows] [columns] [mode], then records. A record whose first byte has the top
// bit clear is server text: the next (byte & 0x7F) + 1 bytes, handed over as one piece. Any
// other first byte is an operation ((byte & 0x7F) % op_count) taking two argument bytes.
constexpr size_t header_bytes = 3;
// Small panes, so that few lines scroll and wrap: up to 15 rows of up to 47 columns.
constexpr int max_rows = 16;
constexpr int max_columns = 48;
// Mode bits: a pop-up pane that never holds, a scrollback ceiling small enough that the oldest
// lines are dropped, and a pane that does not wrap.
constexpr int mode_never_hold = 1;
constexpr int mode_small_ceiling = 2;
constexpr int mode_no_wrap = 4;
constexpr size_t small_ceiling = vorn_text_model::min_memory_ceiling;

enum op {
    op_scroll_up,
    op_scroll_down,
    op_half_page_up,
    op_half_page_down,
    op_hold,
    op_follow,
    op_suspend,
    op_resume,
    op_rerender,
    op_clear,
    op_partial_line_tick,
    op_set_ansi_codes,
    op_mouse_wheel,
    op_scroll_bar,
    op_set_scroll_top,
    op_reset_colors,
    op_paint,
    op_count
};

// The codes the client's own messages and the parser act on, and a few it must refuse.
constexpr int ansi_codes[16] = {0,    1,    2,    5,    7,    0x22, 0x31, 0x32,
                                0x33, 0x34, 0x35, 0x36, 0x37, 0x39, 0x30, 0x999999};

// What the store must show of the runs received since a clear (none dropped): the runs in
// order, the leading newlines of the first append dropped, tabs as spaces to the next stop of
// eight (the column restarts after a newline or carriage return). Text shown as it came (joined)
// went to the store a piece at a time, so only the first piece loses its leading newlines; text
// that a rerender gave an empty store (joined) lost the leading newlines of all the first pieces
// of the first piece's color and attributes.
std::string expected_shown(const ansi_display_core& pane, bool joined) {
    std::string out;
    int column = 0;
    bool first = true;
    bool skipping = true;
    vorn_run_style group;
    pane.for_each_run([&](std::string_view text, const vorn_run_style& style) {
        size_t from = 0;
        if (joined) {
            if (first)
                group = style;
            else if (style.rgb != group.rgb || style.flags != group.flags)
                skipping = false;
            first = false;
            while (skipping && from < text.size() && text[from] == '\n')
                from++;
            skipping = skipping && from == text.size();
        } else if (first) {
            // The pane hands a run over in pieces of at most max_run_chars; only the first
            // piece after a clear loses its leading newlines.
            const size_t first_piece =
                std::min(text.size(), (size_t)vorn_text_model::max_run_chars);
            while (from < first_piece && text[from] == '\n')
                from++;
            first = false;
        }
        for (size_t i = from; i < text.size(); i++) {
            const char c = text[i];
            if (c == '\t') {
                const int stop =
                    (column / vorn_text_model::tab_stop + 1) * vorn_text_model::tab_stop;
                out.append((size_t)(stop - column), ' ');
                column = stop;
            } else {
                out += c;
                column = c == '\n' || c == '\r' ? 0 : column + 1;
            }
        }
    });
    return out;
}

// Every line of the store joined, with a newline after each line that one ended.
std::string store_text(const vorn_text_model& text) {
    std::string out;
    for (int n = 0; n <= text.current_line(); n++) {
        const vorn_textctrl_line* l = text.line(n);
        require(l != nullptr);
        // A line's width and length are those of the text it walks to, which holds no newline.
        int width = 0, length = 0;
        text.for_each_piece(l, [&](const vorn_text_piece& p) {
            require(memchr(p.text, '\n', (size_t)p.length) == nullptr);
            for (int i = 0; i < p.length; i++)
                width += text.char_width()[(unsigned char)p.text[i]];
            length += p.length;
        });
        require(width == l->width && length == l->length);
        // No line outgrows the cut, wrapped or not.
        require(length <= vorn_text_model::max_unwrapped_line_bytes);
        text.line_text(n, &out);
        if (l->hard_end)
            out += '\n';
    }
    return out;
}

std::string without_leading_newlines(const std::string& text) {
    const size_t start = text.find_first_not_of('\n');
    return start == std::string::npos ? std::string() : text.substr(start);
}

struct pane_under_test {
    pane_under_test(int rows, int columns, int mode)
        : ceiling(mode & mode_small_ceiling ? small_ceiling
                                            : ansi_display_core::default_scrollback_ceiling),
          never_hold((mode & mode_never_hold) != 0), pane(text, ceiling),
          picture(columns * glyph_px + 2, rows * glyph_height + 2) {
        text.compute_char_widths(fixed_pitch(), false);
        text.on_resize(columns * glyph_px, rows * glyph_height);
        text.wrap_enabled = mode & mode_no_wrap ? 0 : 1;
        pane.never_hold = never_hold ? 1 : 0;
        pane.line_completed = [](const std::string& line) {
            require(line.find('\n') == std::string::npos);
            require((int)line.size() < ansi_display_core::line_collect_size);
        };
    }

    // What holds after every step.
    void check_always() const {
        const int last = text.current_line();
        const int page = text.get_visible_line_count();
        require(last >= 0 && last < text.line_capacity() && text.line(last) != nullptr);
        require(text.line_length(last) <= vorn_text_model::max_unwrapped_line_bytes);
        require(text.bottom_line() >= 0 && text.bottom_line() <= last + page);
        if (never_hold) {
            require(pane.is_following() == 1 && text.view_held == 0);
        } else {
            require(text.view_held == (pane.is_following() ? 0 : 1));
            // Following shows the end: the last line, or blank lines past it when the scroll bar
            // was set beyond its range.
            if (pane.is_following())
                require(text.bottom_line() >= last);
        }

        // Held text stays within the ceiling, but for its newest run; the control's store
        // within the ceiling and the block it drops at a time.
        size_t bytes = 0;
        for (const vorn_render_list run : pane.held_runs()) {
            require(!run.text.empty());
            bytes += run.text.size() + render_run_list::record_bytes;
        }
        require(bytes <= ceiling || pane.held_runs().size() == 1);
        require(text.memory_use() <=
                ceiling + ceiling / vorn_text_model::drop_fraction + (size_t)ansi_text_chunk * 64);
        require((int)pane.collected_line().size() < ansi_display_core::line_collect_size);
        require(pane.collected_line().find('\n') == std::string::npos);
    }

    // After a user scroll: the view is where the pane says, within the scrollback, and the pane
    // follows exactly when the scroll reached the end.
    void check_after_scroll() const {
        const int last = text.current_line();
        const int page = text.get_visible_line_count();
        const int at = pane.get_scroll_position();
        require(text.bottom_line() == at);
        require(at <= last && (at == last || at >= page - 1));
        if (!never_hold)
            require(pane.is_following() == (at == last ? 1 : 0));
    }

    // After a rerender: the store shows every run since the clear (when none was dropped), and
    // the view is at the end.
    void check_after_rerender() const {
        require(pane.held_runs().empty());
        // The newlines at the very start depend on how the first pieces reached the store (one
        // at a time, or joined by a rerender); the unit tests pin them down, the rest must match.
        require(pane.start_dropped() || without_leading_newlines(store_text(text)) ==
                                            without_leading_newlines(expected_shown(pane, joined)));
        require(pane.get_scroll_position() == text.current_line());
        require(text.bottom_line() == text.current_line());
    }

    // A user scroll on the main pane starts from the end, as the keyboard and mouse handlers do;
    // a pop-up pane's view is moved as it is.
    void before_user_scroll() {
        if (!never_hold)
            pane.hold_if_following();
    }

    void run_op(int which, unsigned a, unsigned b) {
        const int arg = (int)(int16_t)(uint16_t)(a << 8 | b);
        // Thumb positions around the top and around the end of the scroll bar's range.
        const int near_end = text.current_line() - text.get_visible_line_count();
        const int position = (a & 1) ? near_end + (int)(int8_t)b : arg;
        switch (which) {
        case op_scroll_up:
            before_user_scroll();
            pane.scroll_up(arg);
            check_after_scroll();
            break;
        case op_scroll_down:
            before_user_scroll();
            pane.scroll_down(arg);
            check_after_scroll();
            break;
        case op_half_page_up:
            before_user_scroll();
            pane.half_page_up();
            check_after_scroll();
            break;
        case op_half_page_down:
            before_user_scroll();
            pane.half_page_down();
            check_after_scroll();
            break;
        case op_hold:
            pane.hold_if_following();
            if (!never_hold)
                require(!pane.is_following());
            break;
        case op_follow:
            pane.follow_if_held();
            require(pane.is_following() == 1);
            break;
        case op_suspend:
            pane.suspend_updates();
            break;
        case op_resume: {
            const bool was_suspended = pane.suspended() != 0;
            if (was_suspended)
                note_rerender();
            pane.resume_updates();
            require(pane.suspended() == 0);
            if (was_suspended)
                check_after_rerender();
            break;
        }
        case op_rerender:
            note_rerender();
            pane.rerender();
            check_after_rerender();
            break;
        case op_clear:
            if (!pane.suspended())
                joined = false;
            pane.clear_display();
            require(pane.run_count() == 0 && !pane.start_dropped());
            if (!pane.suspended())
                require(text.current_line() == 0 && text.line_length(0) == 0 &&
                        !text.has_raw_runs());
            break;
        case op_partial_line_tick:
            pane.partial_line_tick();
            break;
        case op_set_ansi_codes:
            pane.set_ansi_codes(ansi_codes[a % 16], ansi_codes[b % 16]);
            break;
        case op_mouse_wheel:
            pane.mouse_wheel((int)(int8_t)a);
            if ((int8_t)a != 0)
                check_after_scroll();
            else if (!never_hold)
                require(!pane.is_following());
            break;
        case op_scroll_bar:
            pane.scroll_bar_moved(position);
            // The view is held exactly when the thumb left it above the end.
            if (!never_hold)
                require(pane.is_following() == (text.bottom_line() >= text.current_line() ? 1 : 0));
            break;
        case op_set_scroll_top: {
            before_user_scroll();
            const int page = text.get_visible_line_count();
            pane.set_scroll_top(position);
            // A top line the scroll bar can show puts the bottom line exactly page lines below
            // it (the pane keeps what the store was asked for, so only then do the two agree).
            // The scroll bar counts from the first line kept.
            const int kept = text.current_line() - text.first_line();
            if (position >= -page && position <= kept)
                require(pane.get_scroll_position() == text.bottom_line() &&
                        text.bottom_line() == text.first_line() + position + page);
            break;
        }
        case op_reset_colors:
            pane.reset_colors();
            break;
        case op_paint:
            paint_text_model(text, fixed_pitch(), &picture);
            break;
        }
    }

    // A rerender into a store that no text reached since its clear joins the first pieces.
    void note_rerender() {
        if (pane.cleared_while_suspended())
            joined = !pane.held_runs().empty();
        else if (text.skipping_leading_newlines() && !pane.held_runs().empty())
            joined = true;
    }

    const size_t ceiling;
    const bool never_hold;
    // Whether the store's first pieces came joined (see expected_shown).
    bool joined = false;
    vorn_text_model text;
    ansi_display_core pane;
    vorn_bitmap picture;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < header_bytes)
        return 0;
    {
        pane_under_test t(data[0] % max_rows, data[1] % max_columns, data[2]);
        size_t at = header_bytes;
        while (at < size) {
            const uint8_t head = data[at++];
            if (!(head & 0x80)) {
                size_t length = (size_t)(head & 0x7F) + 1;
                if (length > size - at)
                    length = size - at;
                t.pane.add_ansi_text((const char*)data + at, length);
                require(t.pane.received_text == 1);
                t.pane.received_text = 0;
                at += length;
            } else {
                const unsigned a = at < size ? data[at] : 0;
                const unsigned b = at + 1 < size ? data[at + 1] : 0;
                at = at + 2 < size ? at + 2 : size;
                t.run_op((head & 0x7F) % op_count, a, b);
            }
            t.check_always();
        }
        // Whatever came before, laying the kept runs out again shows all of them.
        t.pane.rerender();
        t.check_after_rerender();
        t.check_always();
    }
    return 0;
}

// ansi_display_core: held runs, suspend/resume, following and scrolling, and the line collector.
#include "text/ansi_display_core.h"

#include "text/color_schemes.h"
#include "util/debug_log.h"
#include "util/object_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// One collection at a time across every pane: a line_completed hook that writes text must not
// feed a collector again.
bool line_collection_active = false;

} // namespace

// ---------------------------------------------------------------- held runs storage

namespace {

constexpr size_t records_per_block = arena_block_bytes / 16;

} // namespace

render_run_list::~render_run_list() {
    clear();
    for (const text_block& b : text_blocks)
        arena_block_release(b.bytes);
}

const render_run_list::record& render_run_list::at(size_t index) const {
    const size_t slot = head + index;
    return record_blocks[slot / records_per_block][slot % records_per_block];
}

render_run_list::const_iterator render_run_list::begin() const {
    const_iterator i;
    i.list = this;
    i.text = front_text;
    return i;
}

render_run_list::const_iterator render_run_list::end() const {
    const_iterator i;
    i.list = this;
    i.index = count;
    if (!text_blocks.empty()) {
        i.block = text_blocks.size() - 1;
        i.text = text_blocks.back().bytes + text_blocks.back().used;
    }
    return i;
}

vorn_render_list render_run_list::const_iterator::operator*() const {
    const record& r = list->at(index);
    vorn_render_list run;
    run.text = std::string_view(text, r.length & ~new_block_flag);
    run.red = (int)(r.rgb >> 16) & 0xFF;
    run.green = (int)(r.rgb >> 8) & 0xFF;
    run.blue = (int)r.rgb & 0xFF;
    run.code = r.code;
    run.flags = r.flags;
    return run;
}

render_run_list::const_iterator& render_run_list::const_iterator::operator++() {
    text += list->at(index).length & ~new_block_flag;
    index++;
    if (index < list->count && (list->at(index).length & new_block_flag))
        text = list->text_blocks[++block].bytes;
    return *this;
}

render_run_list::const_iterator& render_run_list::const_iterator::operator--() {
    // The run before this one ends where this one starts, or at the end of the previous block.
    if (index < list->count && (list->at(index).length & new_block_flag)) {
        const text_block& b = list->text_blocks[--block];
        text = b.bytes + b.used;
    }
    index--;
    text -= list->at(index).length & ~new_block_flag;
    return *this;
}

void render_run_list::push_back(const char* bytes, size_t length, int rgb, int code, int flags) {
    if (length == 0)
        return;
    // Text: at the back of the last block, or at the start of a new one.
    bool new_block = false;
    if (text_blocks.empty() || text_blocks.back().size - text_blocks.back().used < length) {
        // The front run's text must lie in the first block: an empty list starts afresh.
        while (count == 0 && !text_blocks.empty())
            release_text_block(text_blocks.size() - 1);
        text_block b;
        if (length <= arena_block_bytes) {
            b = {arena_block_take(), arena_block_bytes, 0};
        } else {
            // A run longer than a block (only one endless line could make one) gets a block of
            // its own size, freed rather than kept when it is dropped.
            b = {(char*)malloc(length), length, 0};
            if (!b.bytes) {
                vorn_client_debug_log("Error in render_run_list::push_back(), malloc failed for "
                                      "%zu bytes.  Failing and exiting.\n",
                                      length);
                exit(1);
            }
        }
        text_blocks.push_back(b);
        new_block = count > 0;
    }
    text_block& b = text_blocks.back();
    char* to = b.bytes + b.used;
    arena_unpoison(to, length);
    memcpy(to, bytes, length);
    b.used += length;
    if (count == 0)
        front_text = to;

    // Record.
    const size_t slot = head + count;
    if (slot / records_per_block >= record_blocks.size())
        record_blocks.push_back((record*)arena_block_take());
    record* r = &record_blocks[slot / records_per_block][slot % records_per_block];
    arena_unpoison(r, sizeof(record));
    r->length = (uint32_t)length | (new_block ? new_block_flag : 0);
    r->rgb = (uint32_t)rgb & 0xFFFFFF;
    r->code = code;
    r->flags = flags;
    count++;
}

void render_run_list::release_text_block(size_t b) {
    if (text_blocks[b].size == arena_block_bytes)
        arena_block_release(text_blocks[b].bytes);
    else
        free(text_blocks[b].bytes);
    text_blocks.erase(text_blocks.begin() + (std::ptrdiff_t)b);
}

size_t render_run_list::pop_front() {
    if (count == 0)
        return 0;
    record* r = &record_blocks[0][head];
    const size_t length = r->length & ~new_block_flag;
    arena_poison(front_text, length);
    arena_poison(r, sizeof(record));
    count--;
    if (++head == records_per_block) {
        arena_block_release((char*)record_blocks[0]);
        record_blocks.erase(record_blocks.begin());
        head = 0;
    }
    if (count == 0) {
        // Nothing left: every text block but the last goes, and the last starts over.
        while (text_blocks.size() > 1)
            release_text_block(0);
        text_blocks[0].used = 0;
        if (text_blocks[0].size != arena_block_bytes)
            release_text_block(0);
        front_text = nullptr;
        head = 0;
        while (!record_blocks.empty()) {
            arena_block_release((char*)record_blocks.back());
            record_blocks.pop_back();
        }
        return length;
    }
    if (at(0).length & new_block_flag) {
        release_text_block(0);
        front_text = text_blocks[0].bytes;
        record_blocks[head / records_per_block][head % records_per_block].length &= ~new_block_flag;
    } else {
        front_text += length;
    }
    return length;
}

void render_run_list::clear() {
    while (count > 0)
        pop_front();
}

// ---------------------------------------------------------------- the pane

ansi_display_core::ansi_display_core(vorn_text_model& text_model, size_t scrollback_ceiling)
    : text(text_model), parser(this), finder(text_model) {
    line_collect.reserve(line_collect_size);
    passed_line.reserve(line_collect_size);
    parser.reset_colors();
    text.front_dropped = [this](int) {
        // A held view whose lines went was moved to the first kept ones.
        if (!following)
            scroll_position = text.bottom_line();
        note_drop();
    };
    set_scrollback_ceiling(scrollback_ceiling);
}

void ansi_display_core::set_scrollback_ceiling(size_t bytes) {
    ceiling = bytes;
    text.set_memory_ceiling(bytes);
    keep_held_within_ceiling();
}

// Held text beyond the ceiling loses its oldest runs; the newest always stays.
void ansi_display_core::keep_held_within_ceiling() {
    while (held.size() > 1 && held_bytes + held.size() * render_run_list::record_bytes > ceiling) {
        held_bytes -= held.pop_front();
        note_drop();
    }
}

void ansi_display_core::note_drop() {
    if (dropped_start)
        return;
    dropped_start = true;
    if (scrollback_dropped)
        scrollback_dropped();
}

// ---------------------------------------------------------------- text in

void ansi_display_core::add_ansi_text(const char* bytes, size_t length) {
    received_text = 1;
    if (bytes)
        parser.add_ansi_text(bytes, length);
}

void ansi_display_core::add_text(const char* piece) {
    if (piece)
        add_text(piece, strlen(piece));
}

void ansi_display_core::add_text(const char* piece, size_t length) {
    if (length == 0)
        return;
    if (updates_suspended)
        hold_text(piece, length);
    else
        append_to_control(piece, length);
    collect_line(piece, length);
}

void ansi_display_core::hold_text(const char* piece, size_t length) {
    held.push_back(piece, length, current_rgb, current_color_code, current_attr);
    held_bytes += length;
    keep_held_within_ceiling();
}

void ansi_display_core::add_unlogged_text(const char* piece, int foreground_rgb,
                                          int background_rgb) {
    if (!piece || !*piece)
        return;
    text.set_text_colors(color_from_packed(foreground_rgb), color_from_packed(background_rgb));
    text.style = {foreground_rgb, 0, vorn_run_style::not_logged};
    append_to_control(piece, strlen(piece));
}

void ansi_display_core::set_ansi_codes(int code1, int code2) {
    parser.set_ansi_codes(code1, code2);
}

void ansi_display_core::reset_colors() {
    parser.reset_colors();
}

void ansi_display_core::reapply_color() {
    parser.reapply_color();
}

void ansi_display_core::ansi_text(const char* piece, size_t length) {
    add_text(piece, length);
}

void ansi_display_core::ansi_color(int rgb, int code, int flags) {
    set_current_color(rgb, code, flags);
}

int ansi_display_core::ansi_visible_lines() {
    return text.get_visible_line_count();
}

void ansi_display_core::set_current_color(int rgb, int code, int flags) {
    current_rgb = rgb;
    current_color_code = code;
    current_attr = flags;
    if (!updates_suspended) {
        text.set_text_colors(ansi_foreground(rgb), ansi_background(flags));
        text.style = {rgb, code, flags};
    }
}

// The model keeps at most max_run_chars of one append, so longer text goes over in pieces.
// The store cuts what one append expands to (tabs become up to tab_stop blanks) at max_run_chars;
// slices small enough that even a slice of tabs fits keep all of it.
constexpr size_t append_slice = vorn_text_model::max_run_chars / vorn_text_model::tab_stop;

void ansi_display_core::append_to_control(const char* piece, size_t length) {
    while (length > 0) {
        const size_t n = std::min(length, append_slice);
        text.append_text(piece, n);
        piece += n;
        length -= n;
    }
}

// ---------------------------------------------------------------- the scrollback as a whole

void ansi_display_core::rerender() {
    // The held text joins the control's, or takes its place when the pane was cleared meanwhile:
    // then its lines are made fresh and need no second layout.
    const bool fresh = cleared_while_held;
    if (cleared_while_held)
        text.clear_text();
    cleared_while_held = false;
    // Held pieces of one color and attributes are one run of text, as they were received: an
    // empty control drops the leading newlines of that whole first run, not just of its first
    // piece (the parser hands text over a line at a time).
    bool skipping = text.skipping_leading_newlines();
    int first_rgb = -1, first_flags = 0;
    for (const vorn_render_list run : held) {
        const int rgb = (run.red << 16) | (run.green << 8) | run.blue;
        if (first_rgb < 0) {
            first_rgb = rgb;
            first_flags = run.flags;
        } else if (rgb != first_rgb || run.flags != first_flags) {
            skipping = false;
        }
        text.set_text_colors(ansi_foreground(rgb), ansi_background(run.flags));
        text.style = {rgb, run.code, run.flags};
        if (!skipping) {
            append_to_control(run.text.data(), run.text.size());
            continue;
        }
        // Slice by slice, the control drops newlines again until the first other byte.
        const char* piece = run.text.data();
        size_t length = run.text.size();
        while (length > 0) {
            const size_t n = std::min(length, append_slice);
            if (skipping)
                text.skip_leading_newlines_again();
            text.append_text(piece, n);
            skipping = skipping && std::all_of(piece, piece + n, [](char c) { return c == '\n'; });
            piece += n;
            length -= n;
        }
    }
    held.clear();
    held_bytes = 0;
    if (!fresh)
        text.rewrap_all();
    // Text that follows takes the current color, not the color of the last run.
    text.set_text_colors(ansi_foreground(current_rgb), ansi_background(current_attr));
    text.style = {current_rgb, current_color_code, current_attr};
    scroll_to_end();
}

std::string ansi_display_core::all_text() const {
    std::string all;
    for_each_run([&all](std::string_view run, const vorn_run_style&) { all += run; });
    return all;
}

void ansi_display_core::clear_display() {
    held.clear();
    held_bytes = 0;
    dropped_start = false;
    if (updates_suspended)
        cleared_while_held = true;
    else
        text.clear_text();
    current_attr = current_color_code = current_rgb = 0;
    parser.reset_colors();
}

void ansi_display_core::resume_updates() {
    if (!updates_suspended) {
        vorn_log_if(log_warnings,
                    "Error in vorn_ansi_display::resume_updates(), updates were not suspended?\n");
        return;
    }
    updates_suspended = 0;
    rerender();
    repaint();
}

// ---------------------------------------------------------------- following and scrolling

void ansi_display_core::update_scrollbar() {
    if (scrollbar_needs_update)
        scrollbar_needs_update();
}

void ansi_display_core::repaint() {
    if (repaint_request)
        repaint_request();
}

ansi_scroll_bar_state ansi_display_core::scroll_bar_state() const {
    ansi_scroll_bar_state state;
    text.get_scroll_range(&state.first, &state.last, &state.page);
    return state;
}

toolkit_scroll_bar_settings toolkit_scroll_bar(const ansi_scroll_bar_state& state) {
    toolkit_scroll_bar_settings s;
    const int page = std::max(state.page, 0);
    const int range = std::max(state.last, page);
    s.shown = {std::clamp(state.first, 0, range - page), range, page};
    s.nudge = s.shown;
    if (s.shown.first > 0)
        s.nudge.first = s.shown.first - 1;
    else if (range - page >= 1)
        s.nudge.first = 1;
    else // the thumb fills the bar and cannot move: the range changes instead
        s.nudge.last = range + 1;
    return s;
}

void ansi_display_core::scroll_to_end() {
    scroll_position = text.current_line();
    // A pane read from the top (a pop-up) shows its end with the last line at the bottom edge,
    // not alone at the top of an empty page.
    if (text.top_anchored)
        scroll_position =
            std::max(text.first_line(), scroll_position - text.get_visible_line_count() + 1);
    text.scroll_to_line(scroll_position);
    update_scrollbar();
}

void ansi_display_core::follow() {
    following = 1;
    text.view_held = 0;
    scroll_to_end();
    repaint();
    if (status_repaint)
        status_repaint();
}

void ansi_display_core::follow_if_held() {
    if (!following)
        follow();
}

void ansi_display_core::hold_view() {
    if (never_hold)
        return;
    following = 0;
    text.view_held = 1;
}

void ansi_display_core::hold_if_following() {
    if (!following)
        return;
    hold_view();
    scroll_to_end();
    repaint();
    if (status_repaint)
        status_repaint();
}

void ansi_display_core::scroll_lines(int delta) {
    const int page = text.get_view_line_count();
    const int last = text.current_line();
    long long target = (long long)scroll_position + delta;
    if (target < (long long)text.first_line() + page - 1)
        target = (long long)text.first_line() + page - 1;
    if (target >= last) {
        scroll_position = last;
        follow_if_held();
        text.scroll_to_line(last);
        update_scrollbar();
        return;
    }
    scroll_position = (int)target;
    text.scroll_to_line(scroll_position);
    update_scrollbar();
}

void ansi_display_core::scroll_up(int n) {
    const int half = text.get_view_line_count() / 2;
    n = std::min(n, half);
    scroll_lines(n <= 0 ? -1 : -n);
}

void ansi_display_core::scroll_down(int n) {
    const int half = text.get_view_line_count() / 2;
    n = std::min(n, half);
    scroll_lines(n <= 0 ? 1 : n);
}

void ansi_display_core::half_page_up() {
    scroll_lines(-std::max(1, text.get_view_line_count() / 2));
}

void ansi_display_core::half_page_down() {
    scroll_lines(std::max(1, text.get_view_line_count() / 2));
}

void ansi_display_core::mouse_wheel(int rotation) {
    hold_if_following();
    if (rotation > 0)
        scroll_up(wheel_lines);
    else if (rotation < 0)
        scroll_down(wheel_lines);
}

void ansi_display_core::scroll_bar_moved(int pos) {
    const int page = text.get_view_line_count();
    const int last = text.current_line();
    if (page < last) {
        scroll_position = text.scroll_to_offset(pos);
        if (scroll_position < last) {
            hold_view();
            repaint();
        } else {
            follow_if_held();
        }
        return;
    }
    scroll_position = pos;
    follow_if_held();
}

void ansi_display_core::set_scroll_top(int line) {
    repaint();
    scroll_position = text.scroll_to_offset(line);
    update_scrollbar();
}

void ansi_display_core::set_split_when_held(bool on) {
    text.split_when_held = on ? 1 : 0;
    if (following)
        return;
    // The held view keeps its bottom line; the scroll bar's page is the view's part.
    update_scrollbar();
    repaint();
}

// ---------------------------------------------------------------- searching the scrollback

void ansi_display_core::begin_search(const char* query, size_t length) {
    finder.begin(query, length);
    text.clear_highlight();
    search_step();
}

bool ansi_display_core::search_step(size_t budget_bytes) {
    const bool done = finder.step(budget_bytes);
    if (finder.take_current_changed())
        show_current_match();
    return done;
}

bool ansi_display_core::search_older() {
    if (!finder.older())
        return false;
    finder.take_current_changed();
    show_current_match();
    return true;
}

bool ansi_display_core::search_newer() {
    if (!finder.newer())
        return false;
    finder.take_current_changed();
    show_current_match();
    return true;
}

void ansi_display_core::end_search() {
    finder.reset();
    text.clear_highlight();
    follow_if_held();
}

void ansi_display_core::show_current_match() {
    vorn_text_model::text_place at = 0;
    int length = 0;
    if (!finder.current_match(&at, &length) || !text.set_highlight(at, length)) {
        text.clear_highlight();
        return;
    }
    const bool was_following = following != 0;
    hold_view();
    // The match in the middle of the view's part (the upper part of a split view), its first
    // line at the top when it is longer than the part.
    const vorn_text_highlight& h = text.highlight();
    const int page = text.get_view_line_count();
    const int span = h.end_line - h.start_line + 1;
    long long bottom = (long long)h.end_line + std::max(0, (page - span) / 2);
    if (span > page)
        bottom = (long long)h.start_line + page - 1;
    bottom = std::min<long long>(bottom, text.current_line());
    bottom = std::max<long long>(
        bottom, std::min<long long>((long long)text.first_line() + page - 1, text.current_line()));
    scroll_position = (int)bottom;
    text.scroll_to_line(scroll_position);
    update_scrollbar();
    repaint();
    if (was_following && !following && status_repaint)
        status_repaint();
}

bool ansi_display_core::search_match_line(std::string* out) const {
    vorn_text_model::text_place at = 0;
    int length = 0, n = 0, offset = 0;
    if (!finder.current_match(&at, &length) || !text.locate(at, &n, &offset))
        return false;
    // The text line: from the line after the last newline before the match to the next one.
    int first = n;
    while (first > text.first_line() && text.line(first - 1) && !text.line(first - 1)->hard_end)
        first--;
    out->clear();
    for (int k = first; k <= text.current_line(); k++) {
        text.line_text(k, out);
        const vorn_textctrl_line* l = text.line(k);
        if (k >= n && (!l || l->hard_end))
            break;
    }
    return true;
}

// ---------------------------------------------------------------- line collector

void ansi_display_core::collect_line(const char* piece, size_t length) {
    if (line_collection_active)
        return;
    line_collection_active = true;
    const char* p = piece;
    const char* const end = piece + length;
    while (p < end) {
        const char* newline = (const char*)memchr(p, '\n', (size_t)(end - p));
        const char* stop = newline ? newline : end;
        if (stop > p) {
            const size_t room = (size_t)(line_collect_size - 1) - line_collect.size();
            line_collect.append(p, std::min((size_t)(stop - p), room));
            partial_ticks = 0;
        }
        if (!newline)
            break;
        pass_line();
        p = newline + 1;
    }
    line_collection_active = false;
}

// Hands the collected line to the hook and empties the collector; the caller holds the guard.
void ansi_display_core::pass_line() {
    passed_line.swap(line_collect);
    line_collect.clear();
    partial_ticks = 0;
    if (line_completed)
        line_completed(passed_line);
}

void ansi_display_core::partial_line_tick() {
    if (line_collect.empty() || line_collection_active)
        return;
    if (++partial_ticks < partial_line_ticks)
        return;
    line_collection_active = true;
    pass_line();
    line_collection_active = false;
}

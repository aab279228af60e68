// ansi_display_core: the ANSI pane without a toolkit: runs, following, scrolling, lines.
#pragma once

#include "text/ansi_parser.h"
#include "text/scrollback_search.h"
#include "text/text_owner.h"
#include "text/vorn_text_model.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// One color run held while the pane's updates are suspended: its text and the color it was
// received in (kept as RGB, so a later scheme change does not recolor it). The text stays valid
// until the run is dropped.
struct vorn_render_list {
    std::string_view text;
    int red = 0;
    int green = 0;
    int blue = 0;
    int code = 0;
    int flags = 0;
};

// The held runs' storage, first in first out. A flood brings a run every ten characters or so, so
// runs are not objects of their own: their texts lie back to back in large blocks and each has a
// 16-byte record in blocks of records. Dropping runs from the front gives emptied blocks back, and
// adding runs at the back takes them again, so a list at its limit allocates nothing.
class render_run_list {
    struct record {
        uint32_t length; // of the text; new_block_flag when the text starts a new text block
        uint32_t rgb;
        int32_t code;
        int32_t flags;
    };
    struct text_block {
        char* bytes;
        size_t size;
        size_t used;
    };

  public:
    class const_iterator {
      public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = vorn_render_list;
        using difference_type = std::ptrdiff_t;
        using reference = vorn_render_list;
        // Runs are handed out by value; -> keeps the value alive for the member access.
        struct pointer {
            vorn_render_list run;
            const vorn_render_list* operator->() const { return &run; }
        };

        const_iterator() = default;
        reference operator*() const;
        pointer operator->() const { return {**this}; }
        const_iterator& operator++();
        const_iterator& operator--();
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        const_iterator operator--(int) {
            const_iterator was = *this;
            --*this;
            return was;
        }
        bool operator==(const const_iterator& o) const { return index == o.index; }
        bool operator!=(const const_iterator& o) const { return index != o.index; }

      private:
        friend class render_run_list;
        const render_run_list* list = nullptr;
        size_t index = 0;           // run, counted from the front
        const char* text = nullptr; // where the run's text starts
        size_t block = 0;           // the text block holding it
    };
    using iterator = const_iterator;
    using reverse_iterator = std::reverse_iterator<const_iterator>;
    using const_reverse_iterator = reverse_iterator;
    // What one run costs besides its text.
    static constexpr size_t record_bytes = 16;

    render_run_list() = default;
    ~render_run_list();
    render_run_list(const render_run_list&) = delete;
    render_run_list& operator=(const render_run_list&) = delete;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const_iterator begin() const;
    const_iterator end() const;
    reverse_iterator rbegin() const { return reverse_iterator(end()); }
    reverse_iterator rend() const { return reverse_iterator(begin()); }
    vorn_render_list front() const { return *begin(); }
    vorn_render_list back() const { return *--end(); }

    // Adds a run (length above 0) at the back.
    void push_back(const char* text, size_t length, int rgb, int code, int flags);
    // Drops the front run (none: nothing happens) and returns its text length.
    size_t pop_front();
    void clear();

  private:
    static constexpr uint32_t new_block_flag = 0x80000000u;
    const record& at(size_t index) const;
    void release_text_block(size_t b);

    std::vector<record*> record_blocks;
    size_t head = 0; // slot of the front run in record_blocks[0]
    size_t count = 0;
    // The front run's text lies in text_blocks[0]; new text goes to the back one.
    std::vector<text_block> text_blocks;
    const char* front_text = nullptr;
};

// What the scroll bar must show, in lines from the first kept line: the view's first line, the
// end of the range and the page. While the text fits a page the view starts above the first line
// (first below 0) and the range is shorter than the page.
struct ansi_scroll_bar_state {
    int first = 0;
    int last = 0;
    int page = 0;
};

// The two settings the widget gives the toolkit's scroll bar, one after the other. `shown` is the
// state as the toolkit can take it: a position of at least 0 and at most a page before the end of
// a range of at least a page. `nudge`, set just before it, differs from it by one line so the
// toolkit always sees a change.
struct toolkit_scroll_bar_settings {
    ansi_scroll_bar_state nudge;
    ansi_scroll_bar_state shown;
};

toolkit_scroll_bar_settings toolkit_scroll_bar(const ansi_scroll_bar_state& state);

class ansi_display_core final : public ansi_sink, public text_owner {
  public:
    // The line collector stores at most this many characters less one; the rest of a longer line
    // is dropped.
    static constexpr int line_collect_size = 6000;
    // A partial line (a prompt) is passed on after this many main-window ticks without new text.
    static constexpr int partial_line_ticks = 3;
    // The pane keeps its scrollback (the text control's store: the text once, as shown and, where
    // that differs, as received, and its lines) within this many bytes: busy colored game text
    // takes about 130 bytes a line, so 1 GiB holds about eight million lines, months of ordinary
    // play. Past it the oldest lines go, in large blocks. Everything kept since the last clear is
    // what a saved log holds.
    static constexpr size_t default_scrollback_ceiling = size_t(1) << 30;
    // A channel's pane or a pop-up window keeps less: about thirty thousand lines each, so that
    // the most channels and pop-ups a server may open (64 of each) stay within half the main
    // window's ceiling together, and the few a session has open within a few percent of it.
    static constexpr size_t side_pane_scrollback_ceiling = size_t(4) << 20;
    // Lines moved by one step of the mouse wheel.
    static constexpr int wheel_lines = 3;

    // The model must outlive the core; the core sets its ceiling. Colors are reset at once
    // (white, attribute normal).
    explicit ansi_display_core(vorn_text_model& text,
                               size_t scrollback_ceiling = default_scrollback_ceiling);
    ~ansi_display_core() override = default;
    ansi_display_core(const ansi_display_core&) = delete;
    ansi_display_core& operator=(const ansi_display_core&) = delete;

    // --- text in ---
    // Server text: sets received_text and runs the escape-sequence parser; never repaints.
    void add_ansi_text(const char* bytes, size_t length);
    // Plain text in the current color: the text control (held instead while suspended), and the
    // line collector. Null or empty text is ignored.
    void add_text(const char* text);
    // Text straight into the text control in the colors given (the debug fill): no line
    // collector, and never in a saved log.
    void add_unlogged_text(const char* text, int foreground_rgb, int background_rgb);
    void set_ansi_codes(int code1, int code2);
    void reset_colors();
    // Sends the current color to the control again (after a font change).
    void reapply_color();

    // --- the scrollback as a whole ---
    // Shows the kept text again as it lies now (after a change of the wrap setting), held text
    // first joined to it, and scrolls to the end.
    void rerender();
    // Forgets all text (while suspended: the held text, the control keeps showing what it shows
    // until the resume); resets the colors.
    void clear_display();
    int current_color() const { return current_rgb; }
    int current_flags() const { return current_attr; }
    int current_code() const { return current_color_code; }
    // Runs of text since the last clear: the control's and the held ones.
    size_t run_count() const {
        return (cleared_while_held ? 0 : (size_t)text.run_count()) + held.size();
    }
    // Calls visit(std::string_view received, const vorn_run_style&) for every run since the last
    // clear but unlogged text, oldest first, with the bytes as received: what a saved log holds.
    template <class Visit> void for_each_run(Visit&& visit) const;
    // Every run's bytes as received, joined.
    std::string all_text() const;

    // --- the memory ceiling ---
    // The text control takes it; text held while suspended is kept within it as well.
    void set_scrollback_ceiling(size_t bytes);
    size_t scrollback_ceiling() const { return ceiling; }
    // Bytes the pane's scrollback holds now.
    size_t scrollback_use() const {
        return text.memory_use() + held_bytes + held.size() * render_run_list::record_bytes;
    }
    // Whether the oldest text of the session was dropped since the last clear (a saved log then
    // says that it starts later).
    bool start_dropped() const { return dropped_start; }
    // Called once after the first drop since the last clear.
    std::function<void()> scrollback_dropped;

    // The runs held while suspended.
    const render_run_list& held_runs() const { return held; }

    // --- suspend and resume ---
    // While suspended the control keeps showing what it shows, and text is held apart.
    void suspend_updates() { updates_suspended = 1; }
    // Clears the flag, rerenders (the held text joins the control's, after it or, when the pane
    // was cleared meanwhile, in its place) and repaints; logs and does nothing when not suspended.
    void resume_updates();
    int suspended() const { return updates_suspended; }
    // Whether the pane was cleared while suspended: the held text replaces the control's.
    bool cleared_while_suspended() const { return cleared_while_held; }

    // --- following and scrolling ---
    void scroll_to_end();
    void follow();
    void follow_if_held() override;
    void hold_if_following() override;
    void scroll_lines(int delta);
    // n is limited to half a page; one line when the limited n is 0 or less.
    void scroll_up(int n) override;
    void scroll_down(int n) override;
    void half_page_up();
    void half_page_down();
    // Mouse wheel over the pane: hold, then wheel_lines up for a positive rotation, down for a
    // negative one.
    void mouse_wheel(int rotation);
    // Any scroll-bar event, with the thumb position. Handing the focus back is the widget's part.
    void scroll_bar_moved(int pos);
    // Puts line at the top of the view (restores a popup's position after resume_updates).
    void set_scroll_top(int line);
    // The thumb position the scroll bar is set to.
    int get_scroll_top() const { return scroll_bar_state().first; }
    ansi_scroll_bar_state scroll_bar_state() const;

    int is_following() const { return following; }
    int get_scroll_position() const { return scroll_position; }
    // While the view is held, the lower part of the pane shows the newest lines as they arrive
    // (the text control's split view); off, a held view shows the held lines alone.
    void set_split_when_held(bool on);
    bool split_when_held() const { return text.split_when_held != 0; }

    // --- searching the scrollback ---
    // Starts a search of the pane's text for query and reads its first slice: the newest match
    // shows at once when it lies in the newest text. An empty query ends the search's matches
    // (the view stays where it is).
    void begin_search(const char* query, size_t length);
    // One slice of the search, for a tick (search() tells what it read). A match that became
    // current is shown: the view is held with it in the middle of the view's part (a split view
    // shows the newest lines below) and it is highlighted in the selection's colors without
    // becoming the selection. True once the whole scrollback was read.
    bool search_step(size_t budget_bytes = scrollback_search::default_step_bytes);
    // The next older or newer match, shown; false when there is none (yet).
    bool search_older();
    bool search_newer();
    // Ends the search: the highlight goes and the view follows the output again.
    void end_search();
    const scrollback_search& search() const { return finder; }
    // Whether search_step would read anything (see scrollback_search::has_work).
    bool search_has_work() const { return finder.has_work(); }
    // The text line holding the current match, wrapped pieces joined (for speaking it); false
    // without a current match.
    bool search_match_line(std::string* out) const;
    // Pop-up panes set this: user scrolls move the view but never hold it.
    int never_hold = 0;
    // Set whenever server text is added: the pane is dirty. The widget clears it when it repaints
    // (at most once per tick for text from the socket).
    int received_text = 0;

    // --- line collector ---
    // Called by the main window's tick: a partial line that has sat in the collector for
    // partial_line_ticks ticks is passed to line_completed.
    void partial_line_tick();
    // Whether partial_line_tick has anything to do: a partial line waits in the collector. Made
    // true again only by text arriving (add_ansi_text, add_text, on the GUI thread), which also
    // starts the count afresh: the line is passed on at the partial_line_ticks-th tick from that
    // text, the tick that took it counting as the first. So the tick that reads a socket that
    // woke the loop calls partial_line_tick like any other, and the ticks run until this is false.
    bool partial_line_has_work() const { return !line_collect.empty(); }
    const std::string& collected_line() const { return line_collect; }

    // --- hooks the widget fills in (each may be empty) ---
    // Each completed line, without its newline.
    std::function<void(const std::string&)> line_completed;
    // The scroll bar must be set again from scroll_bar_state().
    std::function<void()> scrollbar_needs_update;
    // The pane and its text control must be repainted.
    std::function<void()> repaint_request;
    // The main window's status bar must be repainted (following or holding changed).
    std::function<void()> status_repaint;

    // --- ansi_sink ---
    void ansi_text(const char* text, size_t length) override;
    void ansi_color(int rgb, int code, int flags) override;
    int ansi_visible_lines() override;

  private:
    void set_current_color(int rgb, int code, int flags);
    void add_text(const char* text, size_t length);
    void append_to_control(const char* text, size_t length);
    void hold_text(const char* text, size_t length);
    void keep_held_within_ceiling();
    void collect_line(const char* text, size_t length);
    void pass_line();
    void update_scrollbar();
    void repaint();
    void hold_view();
    void show_current_match();

    void note_drop();

    vorn_text_model& text;
    ansi_parser parser;
    size_t ceiling = default_scrollback_ceiling;
    bool dropped_start = false;

    // Text that arrived while suspended, and whether the pane was cleared meanwhile (the control
    // is emptied only when the held text takes its place).
    render_run_list held;
    size_t held_bytes = 0;
    bool cleared_while_held = false;
    int current_attr = 0;
    int current_color_code = 0;
    int current_rgb = 0;

    int updates_suspended = 0;
    int following = 1;
    int scroll_position = 0;

    scrollback_search finder;

    std::string line_collect;
    // The line handed to line_completed; swapped with the collector, so that neither allocates.
    std::string passed_line;
    int partial_ticks = 0;
};

template <class Visit> void ansi_display_core::for_each_run(Visit&& visit) const {
    if (!cleared_while_held)
        text.for_each_raw_run([&visit](const vorn_text_model::raw_run& run) {
            if (!(run.style.flags & vorn_run_style::not_logged))
                visit(std::string_view(run.received, (size_t)run.received_length), run.style);
        });
    for (const vorn_render_list run : held) {
        const vorn_run_style style{(run.red << 16) | (run.green << 8) | run.blue, run.code,
                                   run.flags};
        visit(run.text, style);
    }
}

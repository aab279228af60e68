// ansi_display_core: the ANSI pane without a toolkit: runs, following, scrolling, lines.
#pragma once

#include "text/ansi_parser.h"
#include "text/text_owner.h"
#include "text/vorn_text_model.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// One closed color run of the render list: its text and the color it was shown in (kept as RGB,
// so a later scheme change does not recolor it). The text stays valid until the run is dropped.
struct vorn_render_list {
    std::string_view text;
    int red = 0;
    int green = 0;
    int blue = 0;
    int code = 0;
    int flags = 0;
};

// The render list's storage, first in first out. A flood closes a run every ten characters or
// so, so runs are not objects of their own: their texts lie back to back in large blocks and each
// has a 16-byte record in blocks of records. Dropping runs from the front gives emptied blocks
// back, and adding runs at the back takes them again, so a list at its limit allocates nothing.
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

// What the scroll bar must show: the widget calls SetScrollbar(first - 1, page, last, page) and
// then SetScrollbar(first, page, last, page), so the toolkit always sees a change.
struct ansi_scroll_bar_state {
    int first = 0;
    int last = 0;
    int page = 0;
};

class ansi_display_core final : public ansi_sink, public text_owner {
  public:
    // The line collector stores at most this many characters less one; the rest of a longer line
    // is dropped.
    static constexpr int line_collect_size = 6000;
    // A partial line (a prompt) is passed on after this many main-window ticks without new text.
    static constexpr int partial_line_ticks = 3;
    // The pending run is closed into the render list once it holds this many characters, so one
    // endless line cannot grow a single string without bound.
    static constexpr size_t max_pending_chars = 65536;
    // The render list keeps every run until clear_display, so a saved log holds everything shown
    // since; a smaller byte limit (tests) drops the oldest runs first.
    static constexpr size_t default_render_byte_limit = SIZE_MAX;
    // Without a byte limit of its own the pane keeps its scrollback (the text control's lines and
    // the render list together) within this many bytes: busy colored game text takes about 500
    // bytes a line, so 1 GiB holds about two million lines, months of ordinary play. Past it the
    // oldest text goes: the text control drops lines in large blocks, the render list its
    // oldest runs.
    static constexpr size_t default_scrollback_ceiling = size_t(1) << 30;
    // A channel's pane or a pop-up window keeps less: about thirty thousand lines each, so that
    // the most channels and pop-ups a server may open stay within about the main window's
    // ceiling together.
    static constexpr size_t side_pane_scrollback_ceiling = size_t(16) << 20;
    // Lines moved by one step of the mouse wheel.
    static constexpr int wheel_lines = 3;

    // The model must outlive the core. Colors are reset at once (white, attribute normal). With
    // the default byte limit the pane takes default_scrollback_ceiling.
    explicit ansi_display_core(vorn_text_model& text,
                               size_t render_byte_limit = default_render_byte_limit);
    ~ansi_display_core() override = default;
    ansi_display_core(const ansi_display_core&) = delete;
    ansi_display_core& operator=(const ansi_display_core&) = delete;

    // --- text in ---
    // Server text: sets received_text and runs the escape-sequence parser; never repaints.
    void add_ansi_text(const char* bytes, size_t length);
    // Plain text in the current color: render list, the text control unless suspended, and the
    // line collector. Null or empty text is ignored.
    void add_text(const char* text);
    void set_ansi_codes(int code1, int code2);
    void reset_colors();
    // Sends the current color to the control again (after a font change).
    void reapply_color();

    // --- render list ---
    // Closes the pending run into the render list (logs when there is nothing to close).
    void rerender_flush();
    // Rebuilds the text control from the render list and scrolls to the end.
    void rerender();
    // Empties the render list and, unless suspended, the text control; resets the colors.
    void clear_display();
    const render_run_list& render_list() const { return entries; }
    const std::string& pending_text() const { return pending; }
    int pending_color() const { return pending_rgb; }
    int current_color() const { return current_rgb; }
    int current_flags() const { return current_attr; }
    int current_code() const { return current_color_code; }

    // --- the memory ceiling ---
    // The text control takes three quarters of the ceiling, the render list (for saved logs) the
    // rest, its run records counted.
    void set_scrollback_ceiling(size_t bytes);
    size_t scrollback_ceiling() const { return ceiling; }
    // Bytes the pane's scrollback holds now.
    size_t scrollback_use() const {
        return text.memory_use() + render_bytes + entries.size() * render_run_list::record_bytes;
    }
    // Whether the oldest text of the session was dropped since the last clear (a saved log then
    // says that it starts later).
    bool start_dropped() const { return dropped_start; }
    // Called once after the first drop since the last clear.
    std::function<void()> scrollback_dropped;

    // --- suspend and resume ---
    void suspend_updates() { updates_suspended = 1; }
    // Clears the flag, rerenders and repaints; logs and does nothing when not suspended.
    void resume_updates();
    int suspended() const { return updates_suspended; }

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
    // Pop-up panes set this: user scrolls move the view but never hold it.
    int never_hold = 0;
    // Set whenever server text is added: the pane is dirty. The widget clears it when it repaints
    // (at most once per tick for text from the socket).
    int received_text = 0;

    // --- line collector ---
    // Called by the main window's tick: a partial line that has sat in the collector for
    // partial_line_ticks ticks is passed to line_completed.
    void partial_line_tick();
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
    void ansi_text(const char* text) override;
    void ansi_color(int rgb, int code, int flags) override;
    int ansi_visible_lines() override;

  private:
    void set_current_color(int rgb, int code, int flags);
    void append_to_control(const char* text, size_t length);
    void collect_line(const char* text);
    void pass_line();
    void update_scrollbar();
    void repaint();
    void hold_view();

    void note_drop();

    vorn_text_model& text;
    ansi_parser parser;
    size_t render_byte_limit;
    // What a run's record adds to the render list's cost (none under an explicit byte limit).
    size_t render_record_cost = 0;
    size_t ceiling = SIZE_MAX;
    bool dropped_start = false;

    render_run_list entries;
    size_t render_bytes = 0;
    std::string pending;
    int pending_attr = 0;
    int pending_color_code = 0;
    int pending_rgb = 0;
    int current_attr = 0;
    int current_color_code = 0;
    int current_rgb = 0;

    int updates_suspended = 0;
    int following = 1;
    int scroll_position = 0;

    std::string line_collect;
    // The line handed to line_completed; swapped with the collector, so that neither allocates.
    std::string passed_line;
    int partial_ticks = 0;
};

// vorn_ansi_display: the ANSI text pane on screen: its text control, the scroll bar at the right
// edge, the two-pixel frame that shows following or held, and the frame flash.
#pragma once

#include "hud/vorn_embedded_window.h"
#include "text/ansi_display_core.h"
#include "text/text_owner.h"
#include "text/vorn_textctrl.h"

#include <cstddef>
#include <functional>
#include <string>
#include <wx/scrolbar.h>

class vorn_ansi_display;
class vorn_font;

// The pane's vertical scroll bar. Every scroll event moves the view and gives the keyboard focus
// back to the input line.
class vorn_ansi_scrollbar : public wxScrollBar {
  public:
    explicit vorn_ansi_scrollbar(vorn_ansi_display* owner);

    // Any scroll-bar event (top, bottom, line and page steps, thumb track and release, changed).
    void on_scroll(wxScrollEvent& event);

  private:
    vorn_ansi_display* owner;

    wxDECLARE_EVENT_TABLE();
};

class vorn_ansi_display : public vorn_embedded_window, public text_owner {
  public:
    // The frame is two pixels wide: the text control sits this far inside the pane.
    static constexpr int frame_inset = 2;

    // host gives the settings, the focus and the links; null reads every setting as 0.
    vorn_ansi_display(wxWindow* parent, panel_host* host, wxWindowID id, const wxString& name,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(20, 20));
    ~vorn_ansi_display() override;

    // The pane's name on the accessibility bus (UTF-8): its text control reads as a terminal of
    // that name, the pane around it as a filler.
    void set_pane_label(const std::string& label) {
        set_accessible_label(label);
        text.set_accessible_label(label);
    }
    accessible_role accessible_kind() const override { return accessible_role::filler; }

    ansi_display_core& core() { return display_core; }
    const ansi_display_core& core() const { return display_core; }
    vorn_textctrl& text_control() { return text; }
    wxScrollBar& scroll_bar() { return scrollbar; }

    // --- text in ---
    // Server text with escape sequences; never repaints, only marks the pane (the core's
    // received_text) for the next flush_received_text.
    void add_ansi_text(const char* bytes, size_t length) {
        display_core.add_ansi_text(bytes, length);
    }
    // Plain text in the current color (the client's own messages).
    void add_text(const char* text_in) { display_core.add_text(text_in); }
    // Repaints the text control and brings the scroll bar up to date; the pane is then clean.
    void refresh_text();
    // The main window's tick, once after reading the socket: refresh_text if server text came
    // since the pane was last brought up to date, so that any number of chunks in one tick cost
    // one repaint and one scroll-bar update. True when it repainted.
    bool flush_received_text();
    void set_ansi_codes(int code1, int code2) { display_core.set_ansi_codes(code1, code2); }
    void reset_colors() { display_core.reset_colors(); }
    void clear_display() { display_core.clear_display(); }
    void suspend_updates() { display_core.suspend_updates(); }
    void resume_updates() { display_core.resume_updates(); }
    void rerender() { display_core.rerender(); }
    void set_wrap_and_rerender(bool wrap);
    // A new text font (the character's compact setting applies); the text is rewrapped and the
    // current color sent again. The same font unchanged, with the same compact setting, only
    // sends the color again.
    void set_display_font(vorn_font* font);
    // The pane takes the program's text font.
    void apply_fonts() override;

    // --- scroll bar ---
    // Lays the pane out again when the flag changes.
    void show_scrollbar(bool on);
    bool scrollbar_is_shown() const { return scrollbar_shown != 0; }
    // Sets the scroll bar from the text control's range, twice, so the toolkit always sees a
    // change.
    void update_scrollbar();

    // --- following and scrolling ---
    void scroll_to_end() { display_core.scroll_to_end(); }
    void follow() { display_core.follow(); }
    void follow_if_held() override { display_core.follow_if_held(); }
    void hold_if_following() override { display_core.hold_if_following(); }
    void scroll_lines(int delta) { display_core.scroll_lines(delta); }
    void scroll_up(int n) override { display_core.scroll_up(n); }
    void scroll_down(int n) override { display_core.scroll_down(n); }
    void half_page_up() { display_core.half_page_up(); }
    void half_page_down() { display_core.half_page_down(); }
    void set_scroll_top(int line) { display_core.set_scroll_top(line); }
    // The top line of the view, as the scroll bar's thumb shows it; set_scroll_top takes it back.
    int get_scroll_top() const { return display_core.get_scroll_top(); }
    bool is_following() const { return display_core.is_following() != 0; }
    // While the view is held its lower part shows the newest lines (the main window follows the
    // character's "split_view_while_held" setting with it).
    void set_split_when_held(bool on) { display_core.set_split_when_held(on); }

    // --- searching the scrollback (see ansi_display_core) ---
    void begin_search(const std::string& query) {
        display_core.begin_search(query.data(), query.size());
    }
    bool search_step() { return display_core.search_step(); }
    bool search_older() { return display_core.search_older(); }
    bool search_newer() { return display_core.search_newer(); }
    void end_search() { display_core.end_search(); }
    // "Match 3 of 17", "No match", or "" while nothing is found yet.
    std::string search_status() const { return display_core.search().status_text(); }

    // --- lines ---
    // Each completed line of text; nothing uses it yet.
    virtual void line_completed(const std::string& line);
    // The main window's tick: passes a prompt that has waited long enough to line_completed.
    void partial_line_tick() { display_core.partial_line_tick(); }
    bool partial_line_has_work() const { return display_core.partial_line_has_work(); }

    // --- embedded window ---
    void on_resize(bool buffer_recreated) override;
    void render(vorn_bitmap* target) override;
    bool animation_callback(int elapsed_ms) override;

    // Called when following or holding changed; the main window points it at its status bar.
    std::function<void()> status_repaint;

    // 1 at creation; show_scrollbar changes it.
    int scrollbar_shown = 1;
    // 1 at creation: the text control is inset by the frame. Pop-up panes set 0: the text fills
    // the pane and the frame colors are worked out only when the flash step changes.
    int frame_shown = 1;

  protected:
    panel_host* host;

  private:
    vorn_textctrl text;
    ansi_display_core display_core;

  public:
    // Pop-up panes set this: user scrolls move the view but never hold it. The core's own flag.
    int& never_hold;

  protected:
    // Steps 1 to 5 of laying out the pane: scroll bar, follow, text control, scroll bar state.
    void layout_children();

  private:
    friend class vorn_ansi_scrollbar;
    void scroll_bar_event(int position);
    void on_mouse_wheel(wxMouseEvent& event);
    void on_set_focus(wxFocusEvent& event);
    void repaint_both();

    vorn_ansi_scrollbar scrollbar;
    // Width the scroll bar takes at the right edge (its natural width), from the last layout.
    int scrollbar_width = 0;
    // The flash step the frame colors were last worked out for (panes without a frame).
    int frame_color_step = 0;

    wxDECLARE_EVENT_TABLE();
};

// vorn_textctrl: the scrollback pane on screen: painting, selection with copy on select, links
// and color flashes. The text itself lives in its vorn_text_model.
#pragma once

#include "config/panel_host.h"
#include "hud/vorn_embedded_window.h"
#include "text/color_flash.h"
#include "text/text_owner.h"
#include "text/text_painter.h"
#include "text/vorn_text_model.h"

class vorn_font;

class vorn_textctrl : public vorn_embedded_window, private accessible_text_lines {
  public:
    // Auto-scroll and color flashes step every tick: the period is below the 20 ms timer.
    static constexpr int step_period_ms = 15;
    static constexpr int autoscroll_steps = 15;

    // Links open through host when its "url_hotlinking" setting is on; without a host they are
    // only selected.
    vorn_textctrl(wxWindow* parent, panel_host* host, const wxString& name, vorn_font* font);

    vorn_text_model& model() { return text; }
    void set_owner(text_owner* display) { owner_display = display; }
    // A new font (or compact setting): widths measured again and the text rewrapped.
    void set_font(vorn_font* new_font, bool compact_mode);

    void on_resize(bool buffer_recreated) override;
    void render(vorn_bitmap* target) override;
    bool animation_callback(int elapsed_ms) override;

    // Paints the pane into target: into the back buffer only what changed since its last paint,
    // into any other picture everything.
    void repaint_internal(vorn_bitmap* target);
    // Asks for the rows of the pane that changed to be painted and shown: the whole pane when it
    // scrolled or its size, font or colors changed, else only the changed rows (one row when
    // none changed yet). A paint that draws rows outside what it shows asks for them in turn.
    using vorn_embedded_window::request_repaint;
    void request_repaint();
    int url_clicked_on(int line, int offset);
    void copy_selection_to_clipboard();
    void normalise_selection();
    void parse_colorflash(const char* arguments);
    // Every mouse event of the control; public so tests can drive it with synthetic events.
    void mouse_handler(wxMouseEvent& event);

    int get_autoscroll_lines() const { return autoscroll_lines; }
    bool is_dragging() const { return dragging != 0; }
    bool ignoring_until_button_up() const { return ignore_until_button_up != 0; }
    const color_flash_list& flash_list() const { return flashes; }

    // On the accessibility bus: a read-only terminal whose text is the scrollback's lines.
    accessible_role accessible_kind() const override { return accessible_role::text_pane; }
    const accessible_text_lines* accessible_text() const override { return this; }

  private:
    int accessible_line_count() const override;
    int accessible_first_line() const override { return text.first_line(); }
    void accessible_line(int n, std::string* out, bool* hard_end) const override;
    int accessible_line_length(int n, bool* hard_end) const override;
    uint64_t accessible_generation() const override { return text.layout_generation(); }
    bool accessible_shown_lines(int* first, int* last) const override;
    bool accessible_line_box(int n, int* top, int* height) const override;
    void accessible_char_box(int n, int column, int* left, int* width) const override;
    bool accessible_hit(int x, int y, int* line, int* column) const override;

    const glyph_table& glyphs() const;
    void start_autoscroll();
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_set_focus(wxFocusEvent& event);

    panel_host* host;
    vorn_text_model text;
    vorn_font* font;
    text_owner* owner_display = nullptr;
    color_flash_list flashes;
    int autoscroll_lines = 0;
    int ignore_until_button_up = 0;
    int dragging = 0;
    // The part of a split view the drag began in: the pointer maps to it until the button goes
    // up, so a selection never reaches from the held view into the newest lines.
    vorn_text_model::view_part drag_part = vorn_text_model::upper_part;
    // What the back buffer holds, and what the last plan and paint found changed.
    text_picture_memory picture;
    text_picture_changes planned;
    text_picture_changes painted;

    wxDECLARE_EVENT_TABLE();
};

// The channel window's windows: tabs, page buttons, the framed displays and the placeholder.
#include "panels/channels/vorn_channel_window.h"

#include "config/panel_host.h"
#include "hud/fonts.h"
#include "hud/vorn_font.h"
#include "panels/buttons/vorn_buttons.h"
#include "util/client_text.h"
#include "util/wx_display_server.h"

#include <algorithm>

namespace {

// When no panel font is loaded, an empty static table stands in, so the tabs can still render and
// the channel model can still be built.
const glyph_table& panel_glyphs() {
    static const glyph_table no_glyphs;
    return panel_font ? panel_font->glyphs() : no_glyphs;
}

// Names and labels from the server are 8-bit text, not UTF-8: every byte stays a character.
wxString server_text(const std::string& text) {
    return wxString::From8BitData(text.data(), text.size());
}

} // namespace

// ---------------------------------------------------------------- page button

vorn_channel_paging_button::vorn_channel_paging_button(wxWindow* parent, window_host* host,
                                                       std::function<void()> press)
    : vorn_embedded_window(parent, host, wxID_ANY, "image button"), press(std::move(press)) {
    // The closure is copied into a local first: the copy keeps the callable alive while it runs,
    // even if running it destroys this button and its member.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) {
        // The handler may replace the windows; nothing of this one is touched afterwards.
        const std::function<void()> run = this->press;
        if (run)
            run();
    });
}

// The return value tells the accessibility layer whether a click did anything. The placeholder
// tab's page button has no action, so it reports false.
bool vorn_channel_paging_button::accessible_click() {
    const std::function<void()> run = press;
    if (!run)
        return false;
    run();
    return true;
}

// Repaints only on a real change, so layout passes that set the same page each time cost no
// redraw.
void vorn_channel_paging_button::set_page(int p) {
    if (p != page) {
        page = p;
        request_repaint();
    }
}

// ---------------------------------------------------------------- tab

vorn_channel_tab::vorn_channel_tab(wxWindow* parent, window_host* host, const std::string& label,
                                   std::function<void()> select, std::function<void()> move_page)
    : vorn_embedded_window(parent, host, wxID_ANY, "image button"), label(label),
      select(std::move(select)),
      pager(new vorn_channel_paging_button(this, host, std::move(move_page))) {
    // Built from accessible_name, so the label given to screen readers is the UTF-8 form of the
    // 8-bit channel name. label is declared before pager, so it is already set here.
    pager->set_accessible_label("Move " + accessible_name() + " to the other page");
    // Double clicks are bound too. In wxWidgets a fast second press arrives as a double click
    // instead of a second left-down, so each press still selects.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { accessible_click(); });
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { accessible_click(); });
}

std::string vorn_channel_tab::accessible_name() const {
    return latin1_to_utf8(label);
}

std::string vorn_channel_tab::accessible_description() const {
    // State 1 is announced as new messages. accessible_selected treats state 0 as the selected
    // tab.
    return state == 1 ? "new messages" : "";
}

bool vorn_channel_tab::accessible_click() {
    // Selecting may replace the windows; nothing of this one is touched afterwards.
    const std::function<void()> run = select;
    if (!run)
        return false;
    run();
    return true;
}

// Puts the page button as a square near the tab's right end. For an 80x20 tab: side = 14, x = 80 -
// 20 + 2 = 62, y = 3, which leaves 3 pixels above and below and 4 on the right. A tab 6 pixels
// high or less still gets a 1-pixel button.
void vorn_channel_tab::on_resize(bool) {
    const int tw = back_buffer().width(), th = back_buffer().height();
    const int side = std::max(th - 6, 1);
    pager->set_geometry(tw - th + 2, 3, side, side);
    request_repaint();
}

void vorn_channel_tab::render(vorn_bitmap* target) {
    draw_channel_tab(*target, state, label.c_str(), panel_glyphs());
}

void vorn_channel_tab::set_state(int s) {
    if (s != state) {
        state = s;
        request_repaint();
    }
}

// ---------------------------------------------------------------- display

vorn_channel_display::vorn_channel_display(wxWindow* parent, panel_host* host, const wxString& name)
    : vorn_ansi_display(parent, host, wxID_ANY, name) {
    // Channel displays use the side-pane ceiling for scrollback, not the core's own.
    core().set_scrollback_ceiling(ansi_display_core::side_pane_scrollback_ceiling);
}

// As with the page button, only a change repaints.
void vorn_channel_display::set_tab(int x, int w) {
    if (x != tab_x || w != tab_w) {
        tab_x = x;
        tab_w = w;
        request_repaint();
    }
}

// The base class draws the text and frame first. Then the two top rows between the tab's edges are
// set to black. For tab_x 10 and width 40: row 0 goes black over 13..47 and row 1 over 12..48. The
// spans are clipped to the bitmap, and each row is drawn only if the bitmap has it.
void vorn_channel_display::render(vorn_bitmap* target) {
    vorn_ansi_display::render(target);
    if (tab_w <= 0)
        return;
    // Open the top edge under the tab: the outer line keeps x <= bx + 2 and x >= bx + bw - 2,
    // the inner line x <= bx + 1 and x >= bx + bw - 1.
    const int right = target->width() - 1;
    auto gap = [&](int row, int from, int to) {
        from = std::max(from, 0);
        to = std::min(to, right);
        for (int px = from; px <= to; px++)
            target->SetPixel(px, row, &color_black);
    };
    if (target->height() > 0)
        gap(0, tab_x + 3, tab_x + tab_w - 3);
    if (target->height() > 1)
        gap(1, tab_x + 2, tab_x + tab_w - 2);
}

// ---------------------------------------------------------------- a channel's windows

class vorn_channel_window::pane : public channel_pane {
  public:
    // The tab and display are children of the channel window's parent, not of this transparent
    // window. Both start hidden until the model calls show.
    pane(vorn_channel_window& window, const std::string& name, const wxString& tip,
         std::function<void()> select, std::function<void()> move_page)
        : tab(new vorn_channel_tab(window.parent, window.host, name, std::move(select),
                                   std::move(move_page))),
          display(new vorn_channel_display(window.parent, window.host, server_text(name))) {
        display->set_pane_label(latin1_to_utf8(name));
        tab->Hide();
        display->Hide();
        set_window_tool_tip(tab, tip);
        set_window_tool_tip(display, tip);
        display->set_display_font(text_font);
    }
    // Destruction goes through destroy_after_event rather than delete, because a pane can be
    // dropped from inside its own tab's click handler.
    ~pane() override {
        destroy_after_event(tab);
        destroy_after_event(display);
    }

    void add_ansi_text(const char* bytes, size_t length) override {
        display->add_ansi_text(bytes, length);
    }
    // Unlike add_ansi_text, plain text is refreshed at once.
    void add_text(const char* text) override {
        display->add_text(text);
        display->refresh_text();
    }
    bool received() const override { return display->core().received_text != 0; }
    void clear_received() override { display->core().received_text = 0; }
    void refresh() override { display->refresh_text(); }
    bool following() const override { return display->is_following(); }
    void follow_if_held() override { display->follow_if_held(); }
    void hold_if_following() override { display->hold_if_following(); }
    void clear_selection() override {
        display->text_control().model().clear_selection();
        display->text_control().request_repaint();
    }
    // The tab's x is passed relative to the display so the frame's gap lines up under it. A tab at
    // x 110 over a display at x 100 gives tab_x 10.
    void place(const button_rect& t, const button_rect& d) override {
        tab->set_geometry(t.x, t.y, t.w, t.h);
        display->set_geometry(d.x, d.y, d.w, d.h);
        display->set_tab(t.x - d.x, t.w);
    }
    void show(bool tab_shown, bool display_shown) override {
        tab->Show(tab_shown);
        if (tab_shown)
            tab->request_repaint();
        display->Show(display_shown);
    }
    // The placeholder has no record, so its tab keeps the state set when it was built.
    void tab_changed() override {
        if (record)
            tab->set_state(record->tab_state());
    }

    const channel_record* record = nullptr;
    vorn_channel_tab* tab;
    vorn_channel_display* display;
};

// channels is declared last, so it is built after host. It receives this window as its view and
// the same glyph table the tabs draw with.
vorn_channel_window::vorn_channel_window(wxWindow* parent, panel_host* host)
    : vorn_transparent_window(parent), host(host), channels(*this, panel_glyphs()) {
    // A null select and a null move make the placeholder's tab and its page button inert: their
    // clicks return false.
    placeholder_pane.reset(new pane(
        *this, "(no channel)",
        "There are no channels to display yet. When there are,\nuse the buttons here to switch "
        "between channels.",
        nullptr, nullptr));
    // State 0 makes the placeholder tab read as the selected one.
    placeholder_pane->tab->set_state(0);
    placeholder_pane->tab->page_button()->Hide();
    placeholder_pane->display->SetName("Blank Channel Tab");
    set_window_tool_tip(placeholder_pane->display,
                        "There are no channels to display yet. When\nthere are, they will be "
                        "displayed here.");
    placeholder_pane->display->add_text(
        " \n(Tabbed channel window - messages from other players will appear here.)\n");
    // The shared page button is also a child of the parent window. A press switches the page and
    // then plays the click.
    pager =
        new vorn_channel_paging_button(parent, host, clicking([this] { channels.switch_page(); }));
    pager->set_accessible_label("Other page of channels");
    pager->Hide();
    // Nothing shows until the main window shows the window.
    shown = 0;
    channels.set_shown(false);
}

vorn_channel_window::~vorn_channel_window() = default;

std::unique_ptr<channel_pane> vorn_channel_window::create_channel(const channel_record& record,
                                                                  bool all) {
    const wxString tip =
        all ? wxString("Display of all channels combined.")
            : wxString("Tabbed display for channel '") + server_text(record.name) + "'.";
    // The model's select and toggle_page take a mutable record. The closures, and the pane's
    // record field, keep this pointer, so the record has to outlive its pane.
    channel_record* r = const_cast<channel_record*>(&record);
    auto p =
        std::make_unique<pane>(*this, record.name, tip, clicking([this, r] { channels.select(r); }),
                               clicking([this, r] { channels.toggle_page(r); }));
    p->record = &record;
    p->tab->set_state(record.tab_state());
    return p;
}

// click_sound is looked up on each click, not when the closure is made. A sound set after the
// panes exist still plays.
std::function<void()> vorn_channel_window::clicking(std::function<void()> action) {
    return [this, action = std::move(action)] {
        action();
        if (click_sound)
            click_sound();
    };
}

channel_pane& vorn_channel_window::placeholder() {
    return *placeholder_pane;
}

// Geometry and page are updated even when the button is hidden, so it is already correct when it
// is next shown.
void vorn_channel_window::page_button(const button_rect& place, bool on, int page) {
    pager->set_geometry(place.x, place.y, place.w, place.h);
    pager->set_page(page);
    pager->Show(on);
}

vorn_channel_tab* vorn_channel_window::placeholder_tab() const {
    return placeholder_pane->tab;
}

// The static_cast holds because every channel's pane comes from create_channel, which only makes
// pane objects.
void vorn_channel_window::render_faces() {
    placeholder_pane->tab->request_repaint();
    pager->request_repaint();
    for (const auto& r : channels.channels())
        static_cast<pane*>(r->pane.get())->tab->request_repaint();
}

// The placeholder is not in the model's channel list, so it is set separately.
void vorn_channel_window::set_channel_font(vorn_font* font) {
    placeholder_pane->display->set_display_font(font);
    for (const auto& r : channels.channels())
        static_cast<pane*>(r->pane.get())->display->set_display_font(font);
}

// After the fonts change, layout re-sends the window's rectangle to the model, and show re-applies
// which tabs and displays are visible.
void vorn_channel_window::apply_fonts() {
    set_channel_font(text_font);
    layout();
    channels.show();
}

// The channel window's model: channels and their pages, the diversion, the tab layout and the tab
// pictures.
#include "panels/channels/channel_model.h"

#include "hud/themes.h"
#include "panels/buttons/button_faces.h"
#include "util/debug_log.h"

#include <algorithm>
#include <cstring>

namespace {

// Measured in the panel font to size the tabs.
constexpr const char* tab_measure_text = "123456789012345678";

// Falls back to a default-initialized theme when none is current, so the drawing code always has a
// theme to read colors from.
const button_theme& theme() {
    static const button_theme none = {};
    const button_theme* t = current_button_theme();
    return t ? *t : none;
}

// A null name gives the empty string. strnlen stops at max_name, so a 50-byte name keeps its first
// 39 bytes, and two names that agree in those bytes map to the same channel.
std::string cut_name(const char* name) {
    if (!name)
        return std::string();
    return std::string(name, strnlen(name, channel_model::max_name));
}

} // namespace

channel_model::channel_model(channel_view& view, const glyph_table& panel_font)
    : view(view), font(panel_font) {}

// Binary search over the name-sorted list on the cut name; null when no channel has that name.
channel_record* channel_model::find(const char* name) {
    const std::string key = cut_name(name);
    auto at = std::lower_bound(
        list.begin(), list.end(), key,
        [](const std::unique_ptr<channel_record>& r, const std::string& k) { return r->name < k; });
    return at != list.end() && (*at)->name == key ? at->get() : nullptr;
}

// Finds the name's place in the sorted list; an existing name returns its channel and creates
// nothing.
channel_record* channel_model::add_channel(const std::string& name, bool is_all) {
    auto at = std::lower_bound(
        list.begin(), list.end(), name,
        [](const std::unique_ptr<channel_record>& r, const std::string& k) { return r->name < k; });
    if (at != list.end() && (*at)->name == name)
        return at->get();
    // At the cap no channel is made and null is returned. The warning is logged once, until
    // clear_channels resets the flag.
    if (list.size() >= max_channels) {
        if (!cap_noted)
            vorn_log_if(log_warnings,
                        "Warning in vorn_channel_window::add_channel(), %d channels already; "
                        "further channels show in '(all)' only.\n",
                        (int)max_channels);
        cap_noted = true;
        return nullptr;
    }
    auto record = std::make_unique<channel_record>();
    record->name = name;
    // A new channel joins whichever page is currently shown.
    record->page = page;
    record->pane = view.create_channel(*record, is_all);
    if (is_all) {
        record->pane->add_text(" \nTabbed display for all channels combined.\n");
    } else {
        const std::string intro = " \nTabbed display for channel '" + name + "'\n";
        record->pane->add_text(intro.c_str());
    }
    channel_record* r = record.get();
    // Inserting at the lower bound keeps the list sorted by name.
    list.insert(at, std::move(record));
    // The first channel created becomes current and selected.
    if (!current) {
        current = r;
        r->selected = true;
    }
    layout();
    show();
    return r;
}

void channel_model::set_divert_channel(const char* name) {
    // "(all)" is created before the named channel, so it always takes a slot first. A diversion
    // named "(all)" finds that same record.
    if (!all)
        all = add_channel(all_name, true);
    channel_record* r = add_channel(cut_name(name), false);
    // Beyond the cap the text still reaches the combined tab.
    divert = r ? r : all;
}

void channel_model::clear_divert_channel() {
    // A missing diversion is logged, and the diversion is cleared all the same.
    if (!divert)
        vorn_log_if(log_errors,
                    "Error in vorn_channel_window::clear_divert_channel(), null divert channel?\n");
    divert = nullptr;
}

void channel_model::mark_new_text(channel_record* r) {
    // Skips the current channel and channels already marked, so tab_changed fires only when the
    // mark first appears.
    if (r == current || r->new_text)
        return;
    r->new_text = true;
    r->pane->tab_changed();
}

bool channel_model::display_socket_data(const char* bytes, int length) {
    // Without both a diversion and "(all)" nothing is written and false is returned; an empty or
    // negative length writes nothing and counts as success.
    if (!divert || !all) {
        vorn_log_if(log_errors,
                    "Error in vorn_channel_window::display_socket_data(), null divert channel?\n");
        return false;
    }
    if (length <= 0)
        return true;
    divert->pane->add_ansi_text(bytes, (size_t)length);
    mark_new_text(divert);
    // A diversion to "(all)" itself writes it once.
    if (all != divert) {
        all->pane->add_ansi_text(bytes, (size_t)length);
        mark_new_text(all);
    }
    return true;
}

void channel_model::clear_channels() {
    // Every pointer is nulled before the records are freed, so none is left pointing into the
    // list.
    current = other_current = divert = all = nullptr;
    list.clear(); // each pane takes its windows with it
    cap_noted = false;
    layout();
    show();
}

void channel_model::reset_received() {
    for (auto& r : list)
        r->pane->clear_received();
}

void channel_model::refresh_received() {
    for (auto& r : list)
        if (r->pane->received())
            r->pane->refresh();
}

// A null record is ignored. Selecting clears the new-text mark; show updates the selected flags.
void channel_model::select(channel_record* r) {
    if (!r)
        return;
    current = r;
    show();
    if (r->new_text) {
        r->new_text = false;
        r->pane->tab_changed();
    }
}

void channel_model::toggle_page(channel_record* r) {
    if (!r)
        return;
    // Moves the channel to the other page (0 to 1, or 1 to 0). The relayout changes the tab count
    // on both pages, and show picks a new current if this one left the page.
    r->page ^= 1;
    layout();
    show();
}

void channel_model::switch_page() {
    // Each page remembers its own current channel: the two are swapped as the page flips, and
    // repair fixes one that is null or was moved to the other page.
    std::swap(current, other_current);
    page ^= 1;
    repair_current();
    layout();
    show();
}

// When no channel sits on the shown page, current is left as it was, possibly on the other page or
// null.
void channel_model::repair_current() {
    if (current && current->page == page)
        return;
    for (auto& r : list)
        if (r->page == page) {
            current = r.get();
            return;
        }
}

int channel_model::channels_on_page() const {
    int n = 0;
    for (const auto& r : list)
        n += r->page == page;
    return n;
}

void channel_model::set_geometry(int new_x, int new_y, int width, int height) {
    x = new_x;
    y = new_y;
    w = width;
    h = height;
    layout();
}

void channel_model::set_shown(bool on) {
    shown = on;
    show();
}

// Tabs are th = font height + 4 high. a is the width left of the page button, and n is at least 1
// to avoid dividing by zero. For example, w=400 and fh=12 give th=16 and a=383; with w18=108 and
// five tabs, tw = min(120, 383/5 - 2) = 74.
void channel_model::layout() {
    int w18 = 0, fh = 0;
    font.GetTextExtent(tab_measure_text, &w18, &fh);
    th = fh + 4;
    const int n = std::max(channels_on_page(), 1);
    const int a = std::max(w - th - 1, 1);
    page_rect = {x + a + 2, 2, std::max(fh, 1), std::max(fh, 1)};
    view.page_button(page_rect, shown, page);
    // Many channels shrink the tabs, but never below one pixel.
    tw = std::max(std::min(w18 + fh, a / n - 2), 1);
    const button_rect display = {x, y + th + 1, std::max(w, 1), std::max(h - th - 1, 1)};
    // The placeholder takes the first tab slot and the same display area as every channel.
    view.placeholder().place({x + 1, y + 1, tw, th}, display);
    int i = 0;
    for (auto& r : list) {
        if (r->page != page)
            continue;
        // Tabs on the shown page sit side by side in list order, tw+2 pixels apart.
        r->pane->place({x + 1 + i * (tw + 2), y + 1, tw, th}, display);
        i++;
    }
}

void channel_model::show() {
    repair_current();
    bool any = false;
    for (auto& r : list) {
        // Channels on the other page hide both their tab and their display.
        if (r->page != page) {
            r->pane->show(false, false);
            continue;
        }
        any = true;
        const bool is_current = r.get() == current;
        // tab_changed fires only when the selection flag actually changes; only the current
        // channel's display is shown.
        if (r->selected != is_current) {
            r->selected = is_current;
            r->pane->tab_changed();
        }
        r->pane->show(shown, shown && is_current);
    }
    // The placeholder stands in whenever the shown page has no channel.
    placeholder_on = !any;
    view.placeholder().show(shown && !any, shown && !any);
    view.page_button(page_rect, shown, page);
}

channel_pane& channel_model::current_pane() {
    // With no current channel the placeholder's pane is used, so the input line's keys always have
    // a pane to act on.
    return current ? *current->pane : view.placeholder();
}

bool channel_model::current_following() {
    return current_pane().following();
}

void channel_model::current_follow(bool follow) {
    if (follow)
        current_pane().follow_if_held();
    else
        current_pane().hold_if_following();
}

void channel_model::current_clear_selection() {
    current_pane().clear_selection();
}

// ---------------------------------------------------------------- pictures

void draw_channel_tab(vorn_bitmap& p, int state, const char* label, const glyph_table& font) {
    const button_theme& t = theme();
    const int W = p.width(), H = p.height();
    static constexpr vorn_color border = color_grey;
    // An idle tab's border at half opacity over the black behind it.
    static constexpr vorn_color faint_border{64, 64, 64};
    // Selected (0), new text (1) and idle (2) tabs share one shape and differ in colors.
    p.Clear(&t.slot[state == 0 ? theme_lit_face : theme_toggled_face]);
    const vorn_color* edge = state == 2 ? &faint_border : &border;
    // Open towards the display, the selected tab too: top, left and right only.
    p.DrawLine(0, 0, W - 1, 0, edge);
    p.DrawLine(0, 0, 0, H - 1, edge);
    p.DrawLine(W - 1, 0, W - 1, H - 1, edge);
    // The two inner pixels on the second row are drawn only when the tab is wide and tall enough
    // to hold them.
    if (W > 3 && H > 1) {
        p.SetPixel(2, 1, edge);
        p.SetPixel(W - 3, 1, edge);
    }
    // The top corners are set to black, which rounds the tab.
    p.SetPixel(0, 0, &color_black);
    p.SetPixel(W - 1, 0, &color_black);
    // Label colors: the theme's lit text for a selected tab, red for new text, light grey for an
    // idle tab.
    draw_label(p, font, label,
               state == 0   ? t.slot[theme_lit_text]
               : state == 1 ? color_red
                            : color_light_grey);
}

void draw_page_button(vorn_bitmap& p, int page) {
    const button_theme& t = theme();
    const int W = p.width(), H = p.height();
    // Page 0 uses white ink on the lit face with a diagonal falling from top left; page 1 uses
    // light grey on the toggled face with a diagonal rising from bottom left. Both are inset 3
    // pixels from the frame.
    const vorn_color* ink = page == 0 ? &color_white : &color_light_grey;
    p.Clear(&t.slot[page == 0 ? theme_lit_face : theme_toggled_face]);
    p.DrawFrame(ink, W, H);
    if (page == 0)
        p.DrawLine(3, 3, W - 4, H - 4, ink);
    else
        p.DrawLine(3, H - 4, W - 4, 3, ink);
}

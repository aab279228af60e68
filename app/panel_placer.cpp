// panel_placer: the layout rule's input, and each panel placed, shown or hidden by its result.
#include "app/panel_placer.h"

#include "app/game_session.h"
#include "app/main_window_parts.h"
#include "app/vorn_mw.h"
#include "config/dconfig.h"
#include "hud/vorn_embedded_window.h"
#include "panels/automap/vorn_automap.h"
#include "panels/buttons/vorn_buttons.h"
#include "panels/channels/vorn_channel_window.h"
#include "panels/group/vorn_group_display.h"
#include "panels/popups/vorn_popups.h"
#include "panels/status/vorn_status_display.h"
#include "text/vorn_input_window.h"
#include "text/vorn_main_window.h"
#include "text/vorn_textctrl.h"

bool panel_placer::take_client_size(int w, int h) {
    if (w == last_client_w && h == last_client_h)
        return false;
    if (w != 0 && h != 0) {
        last_client_w = w;
        last_client_h = h;
    }
    return true;
}

layout_input panel_placer::gather_layout_input() const {
    layout_input in;
    window.GetClientSize(&in.client_w, &in.client_h);
    in.last_client_w = last_client_w;
    in.last_client_h = last_client_h;
    in.phase = session.phase();

    const DConfig& cfg = DConfig::get();
    in.current_layout = cfg.get(setting::current_layout);
    in.automap_display = cfg.get(setting::automap_display) != 0;
    in.automap_docked = cfg.get(setting::automap_docked) != 0;
    in.direction_buttons = cfg.get(setting::direction_button_enable) != 0;
    in.hint_buttons = cfg.get(setting::hint_button_enable) != 0;
    in.group_status_display = cfg.get(setting::group_status_display);
    in.fkey_buttons = cfg.get(setting::fkey_button_display) != 0;
    in.popup_buttons = cfg.get(setting::popup_display) != 0;
    in.status_bar = cfg.get(setting::status_bar) != 0;
    in.input_height = cfg.get(setting::input_height);
    in.hp_bar = cfg.get(setting::hpbar_enable) != 0;
    in.exp_bar = cfg.get(setting::exp_display) != 0;
    in.enemy_hp_bar = cfg.get(setting::enemy_hpbar_enable) != 0;
    in.channel_window = cfg.get(setting::channel_window_enable) != 0;
    in.channel_window_height = cfg.get(setting::channel_window_height);
    if (parts.automap) {
        in.automap_w = parts.automap->model().display_width();
        in.automap_h = parts.automap->model().display_height();
    }
    in.fkey_width = fkey_row_model::width_for_height(layout_bottom_row_height);
    if (parts.group_display)
        in.group_h = parts.group_display->model().preferred_height();
    return in;
}

void panel_placer::layout() {
    if (layout_deferred) {
        layout_pending = true;
        return;
    }
    layout_pending = false;
    layout_count++;
    window.build_background(false);
    current_layout = compute_layout(gather_layout_input());
    place_panels();
}

void panel_placer::run_pending_layout() {
    if (!layout_pending)
        return;
    layout();
    window.Refresh();
}

namespace {

void place(vorn_embedded_window* panel, const layout_place& p) {
    if (!panel || !p.placed)
        return;
    panel->set_geometry(p.rect.x, p.rect.y, p.rect.w, p.rect.h);
    panel->Show(p.shown);
}

// A block of buttons shows only where the layout placed it.
void place(vorn_transparent_window& block, const layout_place& p) {
    if (p.placed)
        block.set_geometry(p.rect.x, p.rect.y, p.rect.w, p.rect.h);
    block.set_shown(p.placed && p.shown);
}

} // namespace

void panel_placer::place_automap() {
    vorn_automap_display* automap = parts.automap;
    if (!automap)
        return;
    const DConfig& cfg = DConfig::get();
    const bool docked = cfg.get(setting::automap_docked) != 0;
    const bool wanted = cfg.get(setting::automap_display) != 0;
    wxWindow* parent = parts.automap_frame;
    if (docked)
        parent = cfg.get(setting::current_layout) == 0
                     ? static_cast<wxWindow*>(&parts.main_text_window->text_control())
                     : static_cast<wxWindow*>(&window);
    if (automap->GetParent() != parent)
        automap->Reparent(parent);
    const layout_place& p = current_layout.automap;
    if (!docked) {
        automap->set_geometry(0, 0, automap->model().display_width(),
                              automap->model().display_height());
        automap->Show();
        parts.automap_frame->SetClientSize(automap->GetSize());
        parts.automap_frame->Show(wanted);
    } else {
        parts.automap_frame->Hide();
        // In the embedded layout the main text window places and shows it.
        if (parent == &window) {
            if (p.placed)
                automap->set_geometry(p.rect.x, p.rect.y, p.rect.w, p.rect.h);
            automap->Show(p.placed && wanted);
        }
    }
}

void panel_placer::place_panels() {
    place_automap();
    place_group_display();
    place(parts.main_text_window, current_layout.main_text);
    place(parts.input_window, current_layout.input_line);

    // The status panels show only while a character plays; the layout says where and which bars.
    const bool playing = session.playing();
    const layout_result& r = current_layout;
    vorn_status_display* status_display = parts.status_display;
    status_display->model().set_switches(r.status_hp, r.status_exp, r.status_enemy);
    if (r.status_display.placed) {
        status_display->model().edge_flags = 15;
        status_display->set_geometry(r.status_display.rect.x, r.status_display.rect.y,
                                     r.status_display.rect.w, r.status_display.rect.h);
    }
    status_display->Show(playing && r.status_display.placed);
    if (r.status_bar.placed)
        parts.status_bar->set_geometry(r.status_bar.rect.x, r.status_bar.rect.y,
                                       r.status_bar.rect.w, r.status_bar.rect.h);
    parts.status_bar->Show(playing && r.status_bar.placed);

    place(parts.buttons->directions(), r.direction_buttons);
    place(parts.buttons->hints(), r.hint_buttons);
    place(parts.buttons->fkeys(), r.fkey_buttons);
    place(*parts.channel_window, r.channel_window);
    place(*parts.popups, r.popup_buttons);
}

void panel_placer::place_group_display() {
    // The left column layouts hold it beside the text; otherwise it floats over the main text,
    // whose window places it.
    const int layout_number = DConfig::get().get(setting::current_layout);
    const bool in_column = layout_number == 1 || layout_number == 2;
    wxWindow* parent = in_column ? static_cast<wxWindow*>(&window)
                                 : static_cast<wxWindow*>(&parts.main_text_window->text_control());
    vorn_group_display* group_display = parts.group_display;
    if (group_display->GetParent() != parent)
        group_display->Reparent(parent);
    group_display->model().placement = in_column ? group_in_column : group_in_text;
    const layout_place& p = current_layout.group_display;
    if (in_column && p.placed)
        group_display->set_geometry(p.rect.x, p.rect.y, p.rect.w, p.rect.h);
}

// panel_placer: the layout rule's input, and each panel placed, shown or hidden by its result.
#include "app/panel_placer.h"

#include "app/main_background.h"
#include "app/session_state.h"
#include "config/dconfig.h"

#include <wx/window.h>

// Returns false only when both sides repeat the last remembered size. A size with a zero side
// still returns true but is not stored: after 800x600 then 0x0, the remembered size stays 800x600,
// and a following 800x600 returns false.
bool panel_placer::take_client_size(int w, int h) {
    if (w == last_client_w && h == last_client_h)
        return false;
    if (w != 0 && h != 0) {
        last_client_w = w;
        last_client_h = h;
    }
    return true;
}

// The live client size comes from the frame, and the remembered one goes alongside it. Settings
// are read as stored, most as nonzero tests. The panels' input callbacks run last, in the order
// added, so each may overwrite what the settings set.
layout_input panel_placer::gather_layout_input() const {
    layout_input in;
    frame.GetClientSize(&in.client_w, &in.client_h);
    in.last_client_w = last_client_w;
    in.last_client_h = last_client_h;
    in.phase = state.phase();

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
    for (const panel_place& panel : panels)
        if (panel.input)
            panel.input(in);
    return in;
}

// A deferred request only marks the layout due. Otherwise the background is built for the
// remembered size before the rule runs, and the result is stored so the place callbacks and
// last_layout() see the same layout.
void panel_placer::layout() {
    if (layout_deferred) {
        layout_pending = true;
        return;
    }
    layout_pending = false;
    layout_count++;
    build_background(false);
    current_layout = compute_layout(gather_layout_input());
    place_panels();
}

void panel_placer::run_pending_layout() {
    if (!layout_pending)
        return;
    layout();
    frame.Refresh();
}

void panel_placer::build_background(bool force) {
    back.build(force, last_client_w, last_client_h);
}

// Two passes: first the panels over the main text, then the rest, each pass in the order added.
void panel_placer::place_panels() {
    for (const bool over_main_text : {true, false})
        for (const panel_place& panel : panels)
            if (panel.over_main_text == over_main_text && panel.place)
                panel.place(current_layout);
}

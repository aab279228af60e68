/*
 * Shows the status bar's sky model in a strip of the bar. The constructor hooks the model's
 * repaint request, so each changed sky refreshes the tool tip before repainting. The destructor
 * clears that hook first.
 */
#include "panels/sky/vorn_sky_bar.h"

#include "panels/sky/sky_words.h"
#include "util/wx_display_server.h"

vorn_sky_bar::vorn_sky_bar(wxWindow* parent, window_host* host, sky_model& sky, wxWindowID id,
                           const wxString& name)
    : vorn_embedded_window(parent, host, id, name), sky(sky) {
    set_accessible_label("Sky");
    Bind(wxEVT_SET_FOCUS, &vorn_sky_bar::on_set_focus, this);
    sky.repaint_request = [this] {
        update_tool_tip();
        request_repaint();
    };
    update_tool_tip();
}

vorn_sky_bar::~vorn_sky_bar() {
    // The status bar owns the model, so clearing the hook keeps later set_sky calls from reaching
    // this destroyed strip.
    sky.repaint_request = nullptr;
}

// The toolkit rebuilds a tool tip whenever it is set; it is set only when its text changes.
void vorn_sky_bar::update_tool_tip() {
    if (tip_shown == sky.tool_tip())
        return;
    tip_shown = sky.tool_tip();
    set_window_tool_tip(this, wxString::FromUTF8(tip_shown.c_str()));
}

void vorn_sky_bar::on_set_focus(wxFocusEvent& event) {
    if (!return_focus())
        event.Skip();
}

std::string vorn_sky_bar::accessible_description() const {
    return sky_words(sky);
}

// main_background: the background picture built and painted, and the logo placed over it.
#include "app/main_background.h"

#include "build_settings.h"
#include "config/dconfig.h"
#include "hud/pictures.h"
#include "hud/themes.h"
#include "hud/vorn_embedded_window.h"
#include "util/debug_log.h"

#include <algorithm>
#include <wx/dc.h>
#include <wx/window.h>

// When the toolkit reports a zero width or height, both sides come from the fallback: a 0x480
// client with a 640x480 fallback builds a 640x480 picture.
void main_background::build(bool force, int fallback_w, int fallback_h) {
    int w, h;
    frame.GetClientSize(&w, &h);
    if (w == 0 || h == 0) {
        w = std::max(fallback_w, 1);
        h = std::max(fallback_h, 1);
    }
    const DConfig& cfg = DConfig::get();
    // Black in all three places when no background theme is current, else the theme's three
    // colors.
    vorn_color colors[3] = {color_black, color_black, color_black};
    if (const background_theme* theme = current_background_theme())
        for (int i = 0; i < 3; i++)
            colors[i] = theme->color[i];
    // build reports whether it made a new picture; only then is the frame repainted, so an
    // unchanged size and theme cost no repaint.
    if (back.build(w, h, cfg.get(setting::theme_bg_setting),
                   cfg.get(setting::current_background_theme), colors, force, window_scale(&frame)))
        frame.Refresh();
}

bool main_background::scale_changed() const {
    // False before the first build, when there is no picture yet.
    return back.picture() && back.picture()->scale() != window_scale(&frame);
}

void main_background::paint(wxDC& dc, const wxRect& exposed_area) {
    const vorn_bitmap* picture = back.picture();
    if (!picture) {
        vorn_log_if(log_warnings, "Error in vorn_mw::repaint_handler() - no background image?\n");
        return;
    }
    wxRect exposed = exposed_area;
    // An empty exposed rectangle means the whole picture is copied.
    if (exposed.IsEmpty())
        exposed = wxRect(0, 0, picture->width(), picture->height());
    blitter.blit(dc, *picture, exposed, 0, 0);

    static const wxFont caption_font(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL,
                                     wxFONTWEIGHT_NORMAL, true);
    const wxString caption = KESTREL_WEB_HOST;
    dc.SetFont(caption_font);
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(caption, &tw, &th);
    // The size handed to place_logo comes from the bitmap fetched without a scale; the bitmap
    // drawn is then fetched for the window's scale.
    const wxBitmap* logo = builtin_bitmap(picture_logo);
    const int bw = logo ? logo->GetWidth() : 0, bh = logo ? logo->GetHeight() : 0;
    logo = builtin_bitmap(picture_logo, window_scale(&frame));
    int W, H;
    frame.GetClientSize(&W, &H);
    // The layout setting and the client size decide where the logo and caption go.
    const logo_placement p =
        place_logo(DConfig::get().get(setting::current_layout), W, H, bw, bh, tw, th);
    if (logo)
        dc.DrawBitmap(*logo, p.logo_x, p.logo_y, true);
    dc.SetTextForeground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(caption, p.caption_x, p.caption_y);
    // Kept for logo_rectangle: the block place_logo reported around the logo and caption.
    logo_rect = p.block;
}

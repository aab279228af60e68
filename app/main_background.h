// main_background: the main window's background on screen: the patterned picture behind the
// panels, built for the client size, style and color theme, and the logo with the web address
// drawn over it.
#pragma once

#include "app/background.h"
#include "hud/wx_bitmap_blit.h"

class wxDC;
class wxRect;
class wxWindow;

class main_background {
  public:
    explicit main_background(wxWindow& frame) : frame(frame) {}

    // The picture for the frame's client size, or fallback_w x fallback_h (at least 1) while the
    // toolkit reports none; force draws it anew. The frame repaints when a new one was built.
    void build(bool force, int fallback_w, int fallback_h);
    // The picture was built for the scale of another screen than the frame's.
    bool scale_changed() const;
    // The exposed part of the picture, then the logo and its caption over it (never into the
    // kept picture).
    void paint(wxDC& dc, const wxRect& exposed);

    const background_picture& picture() const { return back; }
    // Where the logo and its caption were last painted (all 0 before the first paint).
    const layout_rect& logo_rectangle() const { return logo_rect; }

  private:
    wxWindow& frame;
    background_picture back;
    bitmap_blitter blitter;
    layout_rect logo_rect{0, 0, 0, 0};
};

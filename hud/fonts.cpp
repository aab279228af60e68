// The three process-wide fonts, made once at start-up and kept for the whole run; each holds
// the glyph pictures the panels draw with.
#include "hud/fonts.h"

#include "hud/vorn_font.h"

vorn_font* text_font = nullptr;
vorn_font* small_font = nullptr;
vorn_font* panel_font = nullptr;

void create_global_fonts() {
    if (text_font)
        return;
    text_font = new vorn_font(default_text_point_size, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL,
                              wxFONTWEIGHT_NORMAL, false, wxEmptyString, wxFONTENCODING_DEFAULT);
    small_font = new vorn_font(6, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                               false, wxEmptyString, wxFONTENCODING_DEFAULT);
    panel_font = new vorn_font(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                               false, wxEmptyString, wxFONTENCODING_DEFAULT);
}

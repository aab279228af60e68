// The three process-wide fonts, made once at start-up and kept for the whole run.
#include "hud/fonts.h"

#include <wx/font.h>

wxFont* text_font = nullptr;
wxFont* small_font = nullptr;
wxFont* panel_font = nullptr;

void create_global_fonts() {
    if (text_font)
        return;
    text_font = new wxFont(default_text_point_size, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL,
                           wxFONTWEIGHT_NORMAL, false, wxEmptyString, wxFONTENCODING_DEFAULT);
    small_font = new wxFont(6, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                            false, wxEmptyString, wxFONTENCODING_DEFAULT);
    panel_font = new wxFont(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                            false, wxEmptyString, wxFONTENCODING_DEFAULT);
}

// The three process-wide fonts: text, small (function-key labels) and panel.
#pragma once

class wxFont;

extern wxFont* text_font;  // text displays, input line, pop-ups, automap text
extern wxFont* small_font; // small key labels of the function-key buttons
extern wxFont* panel_font; // every other panel

// Text font size when the configuration names none.
constexpr int default_text_point_size = 8;

void create_global_fonts();

// The three process-wide fonts: text, small (function-key labels, the button font) and panel.
#pragma once

class vorn_font;

extern vorn_font* text_font;  // text displays, input line, pop-ups, automap text
extern vorn_font* small_font; // small key labels of the function-key buttons
extern vorn_font* panel_font; // every other panel

// Text font size when the configuration names none.
constexpr int default_text_point_size = 8;

void create_global_fonts();

// Colors written as six hexadecimal digits RRGGBB, the form the server sends them in.
#pragma once

#include "hud/vorn_color.h"

// Reads the first six characters of text as RRGGBB (0-9, a-f, A-F); characters after the sixth
// are ignored. A null, short or non-hexadecimal text is logged and gives black.
vorn_color GetColorFromHexString(const char* text);

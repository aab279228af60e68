// Painting a text model into a picture: the visible lines, selected pieces on the selection
// background. No toolkit involved, so it can be measured and tested on its own.
#pragma once

#include "hud/glyph_table.h"
#include "hud/vorn_bitmap.h"
#include "text/vorn_text_model.h"

constexpr vorn_color selection_background = {64, 64, 64};

// Fills target with the model's background and draws its visible lines.
void paint_text_model(vorn_text_model& model, const glyph_table& glyphs, vorn_bitmap* target);

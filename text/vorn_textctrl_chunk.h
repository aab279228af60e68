// vorn_textctrl_chunk: one colored run of scrollback text, and the pool all text controls share.
#pragma once

#include "hud/vorn_color.h"
#include "util/object_pool.h"

#include <cstdint>

// A run of text in one color. Line chunks never hold a newline. The text is not owned by the
// chunk: it points into the byte storage of the model that holds the chunk, and is `length` bytes
// long. Busy game output makes one chunk per color change, so the record is kept to 32 bytes:
// length and width are 16-bit (a run is at most a few thousand bytes, and the model cuts a piece
// wider than max_chunk_width pixels into several chunks).
struct vorn_textctrl_chunk {
    // First, so that the pool's free-list link overlays it while the record is free.
    vorn_textctrl_chunk* next;
    const char* text;
    vorn_color color;
    uint16_t length;
    // Sum of the character widths of the text in pixels.
    uint16_t width;
};

// The widest chunk the width field holds.
constexpr int max_chunk_width = 65535;

// Busy game output creates one run per color change and per line piece, so records come from a
// free list refilled in large blocks rather than one malloc each.
constexpr int chunk_pool_block_bytes = 1 << 20;

// Shared by every text control; touched only on the GUI thread under some control's lock.
extern object_pool chunk_pool;

// A record from the pool with every field cleared.
vorn_textctrl_chunk* chunk_take();
// Returns a record (null is ignored). Under AddressSanitizer a later use of it is reported.
void chunk_release(vorn_textctrl_chunk* chunk);
// Records taken and not yet given back, over all controls: how tests see that a clear or a
// rewrap returned what it dropped.
long chunk_pool_in_use();

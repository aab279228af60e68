// Painting a text model into a picture: the visible lines, selected pieces on the selection
// background. No toolkit involved, so it can be measured and tested on its own.
#pragma once

#include "hud/glyph_table.h"
#include "hud/vorn_bitmap.h"
#include "text/vorn_text_model.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr vorn_color selection_background = {64, 64, 64};
// The frame of a held pane (outer and inner rectangle); a split view's divider takes them too.
constexpr vorn_color held_frame_outer = {255, 0, 0};
constexpr vorn_color held_frame_inner = {192, 0, 0};

// Fills target with the model's background and draws its visible lines, and the divider of a
// split view. Selected and highlighted characters are drawn alike, on the selection background.
void paint_text_model(vorn_text_model& model, const glyph_table& glyphs, vorn_bitmap* target);

// Rows first .. last of a picture, both included.
struct text_row_range {
    int first = 0;
    int last = -1;
};

// What a paint changed in its picture (or, from plan_text_paint, would change).
struct text_picture_changes {
    // Every row: the picture was drawn afresh, or moved by scroll_rows and then completed.
    bool whole = false;
    // The picture moved up by this many rows (down when negative) before rows were drawn.
    int scroll_rows = 0;
    // The rows drawn, top to bottom and apart (after the move, in the picture's new rows). Empty
    // with whole set when everything was drawn.
    std::vector<text_row_range> rows;

    bool any() const { return whole || !rows.empty(); }
    void reset() {
        whole = false;
        scroll_rows = 0;
        rows.clear();
    }
};

// What the last paint into one picture left there, so that the next paint draws only what
// differs. Lines are remembered by content (bytes, runs, colors, selected part), not by address:
// cleared and refilled text reuses the same records for other words.
class text_picture_memory {
  public:
    // The picture no longer holds what was painted (a new buffer, or something else drew into
    // it): the next paint draws everything.
    void forget() { valid = false; }
    bool holds_picture() const { return valid; }

  private:
    friend struct text_paint_work;

    // Everything outside the lines that shapes the picture.
    struct settings {
        const vorn_bitmap* target = nullptr;
        const uint8_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        const glyph_table* glyphs = nullptr;
        uint64_t generation = 0;
        int line_height = 0;
        // Rows a line's glyphs can reach below its top; with bands, glyphs exactly fill them.
        int extent = 0;
        bool bands = false;
        vorn_color background;
        int top_anchored = 0;
        vorn_view_split split;
    };
    // One visible line as it was drawn.
    struct slot {
        int line = 0;
        int top = 0;
        bool present = false;
        int part = 0; // of a split view: 0 upper, 1 lower
        bool selected = false;
        int selected_from = 0;
        int selected_to = 0;
        bool highlighted = false;
        int highlighted_from = 0;
        int highlighted_to = 0;
        size_t first_run = 0;
        size_t run_count = 0;
        size_t first_byte = 0;
        size_t byte_count = 0;
        bool redraw = false; // set while a partial paint is planned
    };
    struct run {
        int length = 0;
        vorn_color color;
    };
    struct layout {
        std::vector<slot> slots;
        std::vector<run> runs;
        std::vector<char> bytes;
        // The lower part's slots follow the upper part's from here on (all are upper unsplit).
        size_t lower_begin = 0;
        void clear() {
            slots.clear();
            runs.clear();
            bytes.clear();
            lower_begin = 0;
        }
    };

    bool valid = false;
    settings drawn;
    layout shown;                    // what the picture holds
    layout next;                     // what the model shows now, built by each plan
    std::vector<uint8_t> dirty;      // one flag per row of the planned paint
    text_picture_changes drawn_rows; // when the caller does not ask for them
    // Lines whose glyphs reach into their neighbours' rows are drawn here and copied over, so
    // that only the rows being redrawn are touched.
    vorn_bitmap scratch;
};

// Brings target up to date with the model, drawing only what differs from what memory says the
// last paint left there: nothing when nothing changed, a move of the picture plus the new lines
// when the view only scrolled, the changed lines otherwise. The result is byte for byte what
// paint_text_model draws. changes (may be null) receives what was drawn.
void paint_text_model(vorn_text_model& model, const glyph_table& glyphs, vorn_bitmap* target,
                      text_picture_memory* memory, text_picture_changes* changes);

// What that paint would change in target now, without drawing or updating memory: for asking the
// screen to show only those rows once the picture is painted.
void plan_text_paint(vorn_text_model& model, const glyph_table& glyphs, const vorn_bitmap& target,
                     text_picture_memory* memory, text_picture_changes* changes);

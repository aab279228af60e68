// Button faces without a display: the bevel, the label that fits, the five faces of a labelled
// button, the function-key faces with their two caption lines, and the mouse rule of an image
// button.
#pragma once

#include "hud/glyph_table.h"
#include "hud/themes.h"
#include "hud/vorn_bitmap.h"

#include <string>

enum class bevel_style { none = 0, raised = 1, sunken = 2 };

// Light lines per channel min(255, (3c + 96) / 2), dark lines c / 2; raised: light top and left.
void draw_bevel(vorn_bitmap& picture, int width, int height, const vorn_color& c,
                bevel_style style);
// The whole picture in c, then its bevel.
void make_face(vorn_bitmap& picture, const vorn_color& c, bevel_style style);

// A label is drawn from at most this many leading characters.
constexpr int max_label_fit = 254;
// The leading characters of text whose width is at most width - 2 (at least 1 of a non-empty
// text, at most max_label_fit).
int fit_text(const glyph_table& font, const char* text, int width);
// The part of text that fits, centred in the picture.
void draw_label(vorn_bitmap& picture, const glyph_table& font, const char* text,
                const vorn_color& c);

enum face_index { face_up, face_up_hover, face_down, face_down_hover, face_disabled, face_count };

struct button_faces {
    vorn_bitmap face[face_count];
    bool up_hover_set = false, down_hover_set = false;
    int width = 0, height = 0; // the size they were built for; 0: not built
    int scale = 1;             // and the scale (device pixels per pixel)
};

// The five faces of a labelled button of width x height in the theme's colors, drawn at scale.
void build_button_faces(button_faces& out, int width, int height, const button_theme& theme,
                        const glyph_table& font, const char* label, bool lit, bool toggle,
                        int scale = 1);

// A function key's caption as it shows under the key label.
struct caption_lines {
    std::string line1, line2;
};
// Line 2 shows at most this many characters.
constexpr int max_caption_line2 = 98;
caption_lines split_caption(const glyph_table& font, const char* text, int width);

// The function-key faces: key label in the small font at (2, 2), the caption below it while the
// key is active.
void build_fkey_faces(button_faces& out, int width, int height, const button_theme& theme,
                      const glyph_table& panel, const glyph_table& small, const char* key_label,
                      const caption_lines& caption, bool active, int scale = 1);

// The image state and hover of one button and what a mouse event does to them.
enum class button_mouse { enter, leave, left_down, left_up, other_down, other };

struct image_button_state {
    static constexpr int released = 0, pressed = 1, disabled = 2;
    int image_state = released;
    bool hover = false;
    bool toggle = false; // a toggle button flips on every press

    struct outcome {
        bool fire = false;
        bool repaint = false;
    };
    // Push buttons fire on a left press; toggles on any press. A disabled button ignores the
    // mouse.
    outcome mouse(button_mouse event);
    // The face the state shows.
    const vorn_bitmap& face(const button_faces& faces) const;
    void set_enabled(bool on) {
        hover = false;
        image_state = on ? released : disabled;
    }
    bool enabled() const { return image_state != disabled; }
};

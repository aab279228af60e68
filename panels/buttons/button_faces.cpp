// Button faces: bevels, fitted labels, the labelled and the function-key faces, and the mouse
// rule of image buttons.
#include "panels/buttons/button_faces.h"

#include <algorithm>
#include <cstring>

namespace {

// Each channel becomes (3c + 96) / 2, capped at 255. For example, 100 gives 198, and 200 gives
// 348, which is capped to 255.
vorn_color light_of(const vorn_color& c) {
    return {std::min(255, (3 * c.red + 96) / 2), std::min(255, (3 * c.green + 96) / 2),
            std::min(255, (3 * c.blue + 96) / 2)};
}

// Each channel is halved with integer division: 100 gives 50, and 255 gives 127.
vorn_color dark_of(const vorn_color& c) {
    return {c.red / 2, c.green / 2, c.blue / 2};
}

// These are the word breaks split_caption uses; flatten turns the last two into spaces.
bool separator(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Tabs and line feeds show as spaces.
std::string flatten(const char* text, size_t n) {
    std::string s(text, n);
    for (char& c : s)
        if (c == '\t' || c == '\n')
            c = ' ';
    return s;
}

// Only the height of the measured text is used; the width is dropped.
int text_height(const glyph_table& font, const char* text) {
    int w = 0, h = 0;
    font.GetTextExtent(text, &w, &h);
    return h;
}

} // namespace

// Draws a border two pixels wide: the first colour on the left edge and the top, the last colour
// on the right edge and the bottom. Raised starts with the light colour, sunken with the dark one,
// and none draws nothing.
void draw_bevel(vorn_bitmap& p, int W, int H, const vorn_color& c, bevel_style style) {
    if (style == bevel_style::none)
        return;
    const vorn_color light = light_of(c), dark = dark_of(c);
    const vorn_color* first = style == bevel_style::raised ? &light : &dark;
    const vorn_color* last = style == bevel_style::raised ? &dark : &light;
    p.DrawLine(0, 1, 0, H - 1, first);
    p.DrawLine(1, 1, 1, H - 2, first);
    p.DrawLine(1, 0, W - 1, 0, first);
    p.DrawLine(1, 1, W - 2, 1, first);
    p.DrawLine(W - 1, 1, W - 1, H - 1, last);
    p.DrawLine(W - 2, 2, W - 2, H - 2, last);
    p.DrawLine(1, H - 1, W - 1, H - 1, last);
    p.DrawLine(2, H - 2, W - 2, H - 2, last);
}

// The whole bitmap is filled with c before the bevel, so nothing from an earlier face drawn on the
// same bitmap stays underneath.
void make_face(vorn_bitmap& p, const vorn_color& c, bevel_style style) {
    p.Clear(&c);
    draw_bevel(p, p.width(), p.height(), c, style);
}

// Adds glyph widths one character at a time until the running sum passes width - 2; characters
// without a glyph add nothing. Example: width 20 (limit 18) with glyphs 7 wide gives sums 7, 14
// and 21, so the third character passes and 2 is returned. A first character that already passes
// still counts as 1, and a null text gives 0.
int fit_text(const glyph_table& font, const char* text, int width) {
    if (!text)
        return 0;
    const int limit = width - 2;
    int used = 0;
    // At most max_label_fit bytes are read, so a longer text that still fits returns max_label_fit
    // without reading further.
    for (int count = 1; count <= max_label_fit; count++) {
        const unsigned char byte = (unsigned char)text[count - 1];
        if (!byte)
            return count - 1;
        if (const glyph* g = font.lookup(byte))
            used += g->width;
        if (used > limit)
            return std::max(count - 1, 1);
    }
    return max_label_fit;
}

void draw_label(vorn_bitmap& p, const glyph_table& font, const char* text, const vorn_color& c) {
    if (!text)
        return;
    // fit_text returns at most max_label_fit, so the buffer holds n characters plus the
    // terminator.
    char shown[max_label_fit + 1];
    const int n = fit_text(font, text, p.width());
    memcpy(shown, text, (size_t)n);
    shown[n] = 0;
    int tw = 0, th = 0;
    font.GetTextExtent(shown, &tw, &th);
    // The fitted text is centred, and each offset is clamped at 0, so text wider or taller than
    // the picture starts at its edge.
    const int x = std::max(0, p.width() / 2 - tw / 2);
    const int y = std::max(0, p.height() / 2 - th / 2);
    p.DrawTextTransparent(font, shown, x, y, &c);
}

namespace {

// One face's colours, given as theme slot numbers, and its bevel.
struct face_recipe {
    face_index which;
    int face_slot;
    int frame_slot; // -1: no frame
    int text_slot;
    bevel_style style;
};

} // namespace

void build_button_faces(button_faces& out, int W, int H, const button_theme& t,
                        const glyph_table& font, const char* label, bool lit, bool toggle,
                        int scale) {
    // Sizes below 1 are raised to 1, so the scratch bitmap and the bevel have at least one pixel.
    W = std::max(W, 1);
    H = std::max(H, 1);
    // There is one recipe per face index. toggle picks the toggled colours for both down faces,
    // and lit picks the lit or unlit colours for both up faces; the disabled face is the same
    // either way. A non-toggle pressed hover face keeps the pressed face colour and adds the
    // pressed hover frame.
    const face_recipe recipes[face_count] = {
        toggle ? face_recipe{face_down, theme_toggled_face, -1, theme_toggled_text,
                             bevel_style::sunken}
               : face_recipe{face_down, theme_pressed_face, -1, theme_pressed_text,
                             bevel_style::sunken},
        toggle ? face_recipe{face_down_hover, theme_toggled_hover_face, theme_toggled_hover_frame,
                             theme_toggled_hover_text, bevel_style::sunken}
               : face_recipe{face_down_hover, theme_pressed_face, theme_pressed_hover_frame,
                             theme_pressed_text, bevel_style::sunken},
        lit ? face_recipe{face_up, theme_lit_face, -1, theme_lit_text, bevel_style::raised}
            : face_recipe{face_up, theme_unlit_face, -1, theme_unlit_text, bevel_style::raised},
        lit ? face_recipe{face_up_hover, theme_lit_hover_face, theme_lit_hover_frame,
                          theme_lit_hover_text, bevel_style::raised}
            : face_recipe{face_up_hover, theme_unlit_hover_face, theme_unlit_hover_frame,
                          theme_unlit_hover_text, bevel_style::raised},
        {face_disabled, theme_disabled_face, -1, theme_disabled_text, bevel_style::raised},
    };
    // One scratch bitmap is redrawn for each recipe in turn and assigned into that recipe's slot
    // of out; make_face clears it first, so no face carries drawing from the one before.
    vorn_bitmap scratch(W, H, scale);
    for (const face_recipe& r : recipes) {
        make_face(scratch, t.slot[r.face_slot], r.style);
        if (r.frame_slot >= 0)
            scratch.DrawFrame(&t.slot[r.frame_slot], W, H);
        draw_label(scratch, font, label, t.slot[r.text_slot]);
        out.face[r.which] = scratch;
    }
    // Both hover flags are set, so image_button_state::face uses the hover faces whenever the
    // button is hovered. Recording W, H and scale lets callers skip a rebuild while these stay the
    // same.
    out.up_hover_set = out.down_hover_set = true;
    out.width = W;
    out.height = H;
    out.scale = scale;
}

// Splits text into two lines that each fit width. The first line ends at a word break where it
// can; the second holds what follows, cut to fit and to max_caption_line2 characters. A null or
// empty text gives two empty lines.
caption_lines split_caption(const glyph_table& font, const char* text, int width) {
    caption_lines out;
    if (!text || !*text)
        return out;
    const size_t length = strlen(text);
    const size_t n = (size_t)fit_text(font, text, width);
    const size_t first_word = strcspn(text, " \t\n");
    const char* second = nullptr;
    if (n < first_word) {
        out.line1 = flatten(text, n);
        second = text + first_word; // leading separators are skipped below
    } else if (n == length) {
        out.line1 = flatten(text, n);
    } else {
        // n < length here, and a separator ends the first word at or before n.
        size_t p = n;
        while (p > 0 && !separator(text[p]))
            p--;
        while (p > 0 && separator(text[p - 1]))
            p--;
        out.line1 = flatten(text, p);
        second = text + p;
    }
    if (!second)
        return out;
    while (*second && separator(*second))
        second++;
    if (!*second)
        return out;
    // fit_text may answer up to 254, but line 2 holds only max_caption_line2 characters: the
    // space test looks only inside what was taken.
    const size_t m = std::min((size_t)fit_text(font, second, width), (size_t)max_caption_line2);
    std::string line2 = flatten(second, std::min(m, strlen(second)));
    for (size_t back = 1; back <= 3 && back < m; back++) {
        const size_t pos = m - back;
        if (pos > 0 && pos < line2.size() && line2[pos] == ' ')
            line2.resize(pos);
    }
    out.line2 = std::move(line2);
    return out;
}

// The function-key faces share one scratch bitmap. Each make_face clears it and an optional frame
// follows; then finish draws the key label and, while active, the caption, and assigns the picture
// to one face.
void build_fkey_faces(button_faces& out, int W, int H, const button_theme& t,
                      const glyph_table& panel, const glyph_table& small, const char* key_label,
                      const caption_lines& caption, bool active, int scale) {
    W = std::max(W, 1);
    H = std::max(H, 1);
    const int lh = text_height(small, key_label);
    const int h1 = caption.line1.empty() ? 0 : text_height(panel, caption.line1.c_str());
    vorn_bitmap scratch(W, H, scale);
    auto finish = [&](face_index which, int text_slot) {
        scratch.DrawTextTransparent(small, key_label, 2, 2, &color_white);
        // A text_slot of -1 keeps the caption off. Inactive keys show no caption on any face.
        if (active && text_slot >= 0) {
            scratch.DrawTextTransparent(panel, caption.line1.c_str(), 2, lh + 1,
                                        &t.slot[text_slot]);
            scratch.DrawTextTransparent(panel, caption.line2.c_str(), 2, lh + 1 + h1 - 1,
                                        &t.slot[text_slot]);
        }
        out.face[which] = scratch;
    };
    // The frame is drawn before both down faces, so face_down and face_down_hover get the same
    // framed picture.
    make_face(scratch, t.slot[theme_pressed_face], bevel_style::sunken);
    scratch.DrawFrame(&t.slot[theme_pressed_hover_frame], W, H);
    finish(face_down, theme_pressed_text);
    finish(face_down_hover, theme_pressed_text);
    // When inactive, the plain up face uses the disabled colour and the hover face uses the unlit
    // colours.
    if (active) {
        make_face(scratch, t.slot[theme_lit_face], bevel_style::raised);
        finish(face_up, theme_lit_text);
        make_face(scratch, t.slot[theme_lit_hover_face], bevel_style::raised);
        scratch.DrawFrame(&t.slot[theme_lit_hover_frame], W, H);
        finish(face_up_hover, theme_lit_hover_text);
    } else {
        make_face(scratch, t.slot[theme_disabled_face], bevel_style::raised);
        finish(face_up, -1);
        make_face(scratch, t.slot[theme_unlit_face], bevel_style::raised);
        scratch.DrawFrame(&t.slot[theme_unlit_hover_frame], W, H);
        finish(face_up_hover, -1);
    }
    make_face(scratch, t.slot[theme_disabled_face], bevel_style::raised);
    finish(face_disabled, theme_disabled_text);
    out.up_hover_set = out.down_hover_set = true;
    out.width = W;
    out.height = H;
    out.scale = scale;
}

// Returns the fire and repaint flags. A disabled button changes nothing and returns both false.
image_button_state::outcome image_button_state::mouse(button_mouse event) {
    outcome o;
    if (image_state == disabled)
        return o;
    const int old_state = image_state;
    const bool old_hover = hover;
    if (event == button_mouse::leave) {
        hover = false;
        // Leaving releases a push button even while it is held, but a toggle keeps its state;
        // hover ends in both cases.
        if (!toggle)
            image_state = released;
    } else {
        if (event == button_mouse::enter)
            hover = true;
        if (!toggle) {
            if (event == button_mouse::left_down) {
                image_state = pressed;
                o.fire = true;
            } else if (event == button_mouse::left_up) {
                image_state = released;
            }
        } else if (event == button_mouse::left_down || event == button_mouse::other_down) {
            image_state = image_state == pressed ? released : pressed;
            o.fire = true;
        }
    }
    // Example: a released, hovered push button gets left_down, becomes pressed, fires and asks for
    // a repaint. A second left_down only fires.
    o.repaint = image_state != old_state || hover != old_hover;
    return o;
}

// A hover face is shown only when the button is hovered and that hover face was built. The
// disabled state, and any other value, shows face_disabled.
const vorn_bitmap& image_button_state::face(const button_faces& f) const {
    switch (image_state) {
    case released:
        return hover && f.up_hover_set ? f.face[face_up_hover] : f.face[face_up];
    case pressed:
        return hover && f.down_hover_set ? f.face[face_down_hover] : f.face[face_down];
    default:
        return f.face[face_disabled];
    }
}

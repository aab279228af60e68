// vorn_bitmap: a 32-bit picture in the display's pixel format in memory with the software drawing
// primitives of the HUD.
#pragma once

#include "hud/glyph_table.h"
#include "hud/vorn_color.h"

#include <array>
#include <cstdint>
#include <vector>

// A corner of a polygon.
struct vorn_point {
    int x = 0;
    int y = 0;
};

// The polygon fill keeps its edge table on the stack so that painting never allocates; a closed
// outline of n points has at most n edges, so a polygon must have fewer points than the table
// has entries.
constexpr int polygon_edge_capacity = 1000;
constexpr int polygon_min_points = 3;

// Bits of DrawEdges.
constexpr int edge_top = 1;    // row 0, light
constexpr int edge_right = 2;  // columns width - 1 and width - 2, light
constexpr int edge_bottom = 4; // row height - 1, light
constexpr int edge_left = 8;   // column 0 light, column 1 shade

// Pixels are the host's 32-bit words 0xAARRGGBB (in memory blue, green, red, alpha on a
// little-endian host; the *_byte constants name the positions), rows stored top to bottom with no
// padding (4 x width x scale bytes per row of device pixels). That is the drawing library's image
// layout, so the blit copies rows without converting them; pixel() reads a pixel back as red,
// green, blue, alpha. A new picture has alpha 255 everywhere and black color bytes. Every primitive
// writes only the color bytes and leaves alpha alone, except Clear and ClearAlpha.
//
// A picture has a whole-number scale for screens with several device pixels per pixel (1 unless
// created otherwise). Its width and height and every primitive's coordinates are pixels at scale
// 1, so every layout number holds at any scale; the memory holds scale x scale device pixels for
// each of them. A pixel is drawn as a block, a one-pixel line is scale pixels wide, a picture of
// another scale is copied magnified (or reduced) by nearest whole pixels, and text is drawn from
// the glyphs rasterised for this scale (glyph::device) where its table has them, each at its
// pixel advance x scale, so text wraps and lines up as at scale 1 but stays sharp.
//
// A picture that could not be created (a side of 0 or less, or too many pixels) holds no pixels
// and reports 0 x 0; the block primitives treat it as a failed pixel access: they log and draw
// nothing. Coordinates outside the picture are never an error, they are clipped. A null color
// pointer draws nothing, except in DrawEdges where it selects the stock bevel colors.
class vorn_bitmap {
  public:
    static constexpr int default_side = 16;
    // 64 M pixels (256 MiB) is far beyond any screen-sized back buffer; a bigger request is a
    // broken size and gets an empty picture rather than exhausting memory.
    static constexpr long long max_pixels = 1LL << 26;
    // No screen asks for more device pixels per pixel.
    static constexpr int max_scale = 4;

    vorn_bitmap(); // 16 x 16
    vorn_bitmap(int width, int height, int scale = 1);
    // Copies are deep: drawing into a copy never touches the original.
    vorn_bitmap(const vorn_bitmap&) = default;
    vorn_bitmap& operator=(const vorn_bitmap&) = default;
    vorn_bitmap(vorn_bitmap&&) = default;
    vorn_bitmap& operator=(vorn_bitmap&&) = default;

    // Replaces the picture by a new one of this size (black, alpha 255) at the same scale, or at
    // the scale given (1 .. max_scale). Returns false and leaves an empty picture when the size
    // or scale is refused.
    bool Create(int width, int height);
    bool Create(int width, int height, int scale);
    bool IsOk() const { return !pixels.empty(); }

    int width() const { return w; }
    int height() const { return h; }
    int GetWidth() const { return w; }
    int GetHeight() const { return h; }
    // Where each channel's byte sits inside a pixel word in memory.
    static constexpr bool little_endian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    static_assert(little_endian || __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__,
                  "pixel words are laid out for little- or big-endian hosts only");
    static constexpr int blue_byte = little_endian ? 0 : 3;
    static constexpr int green_byte = little_endian ? 1 : 2;
    static constexpr int red_byte = little_endian ? 2 : 1;
    static constexpr int alpha_byte = little_endian ? 3 : 0;

    int scale() const { return s; }
    int device_width() const { return dw; }
    int device_height() const { return dh; }
    // Bytes of one row of pixels: scale rows of device pixels, so rows y0 .. y1 are the bytes
    // from y0 x stride() to (y1 + 1) x stride() at any scale.
    int stride() const { return dw * 4 * s; }
    // Bytes of one row of device pixels.
    int device_stride() const { return dw * 4; }
    uint8_t* data() { return pixels.data(); }
    const uint8_t* data() const { return pixels.data(); }
    // Red, green, blue, alpha of one pixel (the top-left device pixel of its block); all zero
    // outside the picture.
    std::array<uint8_t, 4> pixel(int x, int y) const;
    // The same of one device pixel.
    std::array<uint8_t, 4> device_pixel(int x, int y) const;

    // Writes the low 8 bits of each channel when (x, y) is inside the picture.
    void SetPixel(int x, int y, const vorn_color* c);
    void SetPixel(int x, int y, int red, int green, int blue);

    // One-pixel lines, both end points included.
    void DrawLine(int x0, int y0, int x1, int y1, const vorn_color* c);
    // Color runs from `from` towards `to`; the last pixel stops one step short of `to`.
    void DrawGradientLine(int x0, int y0, int x1, int y1, const vorn_color* from,
                          const vorn_color* to);
    // Scan-line filled polygon with its outline drawn over the fill; every point is offset by
    // (dx, dy). Needs polygon_min_points to polygon_edge_capacity - 1 points, else logs and draws
    // nothing.
    void DrawPolygon(int count, const vorn_point* points, int dx, int dy, const vorn_color* outline,
                     const vorn_color* fill);

    // Every pixel := (red, green, blue, 255).
    void Clear(const vorn_color* c);
    // Clear, limited to the rows y0 .. y1 (inclusive; clipped to the picture).
    void ClearRows(int y0, int y1, const vorn_color* c);
    // Every pixel's alpha := 255.
    void ClearAlpha();
    // Moves the whole picture up by dy rows (down when dy is negative), all four bytes of every
    // pixel: row y receives what row y + dy held. The rows nothing moves into keep their bytes.
    // A shift of the height or more moves nothing; a picture that keeps its old text and only
    // needs the new rows drawn is cheaper this way than drawn again.
    void ScrollRows(int dy);

    // Rectangles include both corners, which may be given in any order.
    void DrawFilledRectangle(int x0, int y0, int x1, int y1, const vorn_color* c);
    // Color runs left to right (X) or top to bottom (Y) in 8.8 fixed point; a rectangle clipped
    // at its left (top) edge restarts the gradient at the picture's edge.
    void DrawXGradientRectangle(int x0, int y0, int x1, int y1, const vorn_color* from,
                                const vorn_color* to);
    void DrawYGradientRectangle(int x0, int y0, int x1, int y1, const vorn_color* from,
                                const vorn_color* to);
    // A negative radius counts as 0 (one pixel).
    void DrawFilledCircle(int cx, int cy, int radius, const vorn_color* c);

    // Outline of (0, 0)-(width - 1, height - 1) in c with the four corners black.
    void DrawFrame(const vorn_color* c, int width, int height);
    // Bevel edges selected by the edge_* bits; a null c means white light and grey shade.
    void DrawEdges(int width, int height, int flags, const vorn_color* c);

    // Copies the color bytes of src with its top-left corner at (x, y); src's alpha is ignored.
    void DrawBitmap(const vorn_bitmap& src, int x, int y);
    // Copies src with each channel scaled by its alpha, (channel x alpha) >> 8.
    void DrawBitmapNukeAlpha(const vorn_bitmap& src, int x, int y);

    // Opaque glyph: bg where the coverage is 0, else (bg x (255 - k) + fg x k) / 256.
    void DrawTextGlyph(const glyph& g, int x, int y, const vorn_color* fg, const vorn_color* bg);
    // Glyph over the existing pixels: (fg x k + old x (255 - k)) / 256 where the coverage k > 0.
    void DrawTextGlyphTransparent(const glyph& g, int x, int y, const vorn_color* fg);
    // Strings of glyphs: byte c shows glyph c & 0x7F, bytes without a glyph are skipped without
    // advancing. Nothing is drawn for a null text or when x > width or y > height.
    void DrawText(const glyph_table& font, const char* text, int x, int y, const vorn_color* fg,
                  const vorn_color* bg);
    void DrawTextTransparent(const glyph_table& font, const char* text, int x, int y,
                             const vorn_color* fg);

  private:
    const uint8_t* device_row(long long y) const { return pixels.data() + (size_t)y * dw * 4; }
    void fill_block(int x0, int y0, int x1, int y1, uint32_t rgb);
    const glyph& glyph_source(const glyph& g, int* magnify) const;
    void blend_glyph(const glyph& src, int magnify, long long ox, long long oy,
                     const vorn_color* fg, const vorn_color* bg);
    void fill_span(int x0, int x1, int y, const vorn_color* c);
    void fill_column(int x, int y0, int y1, const vorn_color* c);
    void draw_gradient_rectangle(bool along_x, const char* name, int x0, int y0, int x1, int y1,
                                 const vorn_color* from, const vorn_color* to);

    int w = 0;
    int h = 0;
    int s = 1;
    int dw = 0; // device pixels: w x s by h x s
    int dh = 0;
    std::vector<uint8_t> pixels;
};

// glyph_table: storage of the glyph coverage pictures and text measuring.
#include "hud/glyph_table.h"

#include <atomic>
#include <climits>
#include <cstddef>

// Stamps come from one atomic counter shared by every table in the process, so no two changes
// anywhere get the same value, even from different threads.
void glyph_table::new_generation() {
    static std::atomic<uint64_t> last{0};
    stamp = ++last;
}

void glyph_table::clear() {
    new_generation();
    // Only the present flags decide lookup, so ink lists left here stay unreachable until
    // set_glyph rebuilds them.
    for (int code = 0; code < codes; code++) {
        present[code] = false;
        entries[code].width = 0;
        entries[code].height = 0;
        entries[code].coverage.clear();
        entries[code].device = nullptr;
        entries[code].device_scale = 0;
    }
    device_table.reset();
    device_factor = 1;
}

void glyph_table::set_device_glyphs(int scale, glyph_table device) {
    new_generation();
    device_table.reset();
    device_factor = 1;
    // Every device pointer is dropped before the early return, so scale 1 or less leaves no glyph
    // pointing into the old device table.
    for (glyph& g : entries) {
        g.device = nullptr;
        g.device_scale = 0;
    }
    if (scale <= 1)
        return;
    // The shared pointer keeps the device glyphs alive for every copy of this table whose glyphs
    // point into it.
    device_table = std::make_shared<const glyph_table>(std::move(device));
    device_factor = scale;
    for (int code = first_code; code <= last_code; code++) {
        const glyph* d = device_table->lookup((unsigned char)code);
        glyph& g = entries[code];
        // A device glyph is taken only at exact multiples: a 6x10 glyph at scale 2 needs a 12x20
        // device glyph, otherwise it is drawn magnified.
        if (present[code] && d && d->width == g.width * scale && d->height == g.height * scale) {
            g.device = d;
            g.device_scale = scale;
        }
    }
}

bool glyph_table::set_glyph(int code, int width, int height, const uint8_t* coverage) {
    if (code < first_code || code > last_code)
        return false;
    if (width < 0 || height < 0 || width > max_glyph_side || height > max_glyph_side)
        return false;
    glyph& g = entries[code];
    g.width = width;
    g.height = height;
    // The checks above keep this at most 1024 x 1024 bytes, and size_t keeps the product from
    // overflowing int.
    const size_t bytes = (size_t)width * (size_t)height;
    if (coverage)
        g.coverage.assign(coverage, coverage + bytes);
    else
        g.coverage.assign(bytes, 0);
    g.ink.clear();
    for (int row = 0; row < height; row++) {
        const uint8_t* k = g.coverage.data() + (size_t)row * (size_t)width;
        for (int column = 0; column < width; column++)
            if (k[column] != 0)
                g.ink.push_back({(uint16_t)row, (uint16_t)column, k[column]});
    }
    g.ink_listed = true;
    // The new picture may differ in size from the device glyph, so the link is dropped rather than
    // checked.
    g.device = nullptr;
    g.device_scale = 0;
    present[code] = true;
    new_generation();
    return true;
}

bool glyph_table::fill_uniform(int width, int height, uint8_t coverage) {
    // Checking the size once here means no set_glyph call below can fail.
    if (width < 0 || height < 0 || width > max_glyph_side || height > max_glyph_side)
        return false;
    std::vector<uint8_t> picture((size_t)width * (size_t)height, coverage);
    for (int code = first_code; code <= last_code; code++)
        set_glyph(code, width, height, picture.data());
    return true;
}

int glyph_table::size() const {
    int n = 0;
    for (bool p : present)
        n += p;
    return n;
}

void glyph_table::GetTextExtent(const char* text, int* width, int* height) const {
    if (!text)
        return;
    long long total = 0;
    int last_height = 0;
    for (const char* p = text; *p; p++) {
        // lookup masks the byte to 7 bits, so byte 0xC1 measures as 'A'.
        if (const glyph* g = lookup((unsigned char)*p)) {
            total += g->width;
            last_height = g->height;
        }
    }
    if (width)
        *width = total > INT_MAX ? INT_MAX : (int)total;
    if (height)
        *height = last_height;
}

int glyph_table::GetGlyphSize(int code, int* width, int* height) const {
    int gw = 0;
    int gh = 0;
    if (code >= first_code && code <= last_code && present[code]) {
        gw = entries[code].width;
        gh = entries[code].height;
    }
    if (width)
        *width = gw;
    if (height)
        *height = gh;
    return gh;
}

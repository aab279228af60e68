// libFuzzer target: automap descriptions, wall bumps and animation at a cell size from the input,
// with the map picture looked at after every piece (painted once per change) and the window at
// the end.
#include "panels/automap/automap_model.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void require(bool ok) {
    if (!ok)
        abort();
}

class settings_host : public panel_host {
  public:
    int setting_value(setting which) const override {
        return which == setting::automap_size ? cell : 1;
    }
    bool character_logged_in() const override { return true; }
    void open_url(const char*) override {}
    bool transfer_focus_main(wxWindow*) override { return false; }
    int cell = 11;
};

const glyph_table& font() {
    static const glyph_table t = glyph_table::uniform(6, 13, 200);
    return t;
}

} // namespace

// Input: the cell size (-4 .. 27, so the clamp at the small end is tried; the large end is the
// unit tests', as a picture of 1404 x 1404 pixels per description would make runs slow), then
// pieces separated by NUL bytes; a piece's first byte picks what it is: a map description, a wall
// bump, animation steps, a zoom or a cell size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    settings_host host;
    host.cell = data[0] % 32 - 4;
    automap_model map(host, font(), font());
    const std::string rest((const char*)data + 1, size - 1);
    size_t start = 0;
    int pieces = 0;
    while (start < rest.size() && pieces++ < 24) {
        size_t end = rest.find('\0', start);
        if (end == std::string::npos)
            end = rest.size();
        const std::string piece = rest.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        const std::string body = piece.substr(1);
        switch ((unsigned char)piece[0] % 6) {
        case 0:
        case 1:
            map.automap_map(body.c_str(), (int)body.size());
            break;
        case 2:
            map.automap_walkfail(body.c_str());
            break;
        case 3:
            for (int i = 0; i < 12; i++)
                map.animation_step();
            break;
        case 4:
            if (body.size() % 2)
                map.zoom_in();
            else
                map.zoom_out();
            break;
        default:
            map.set_cell_size(body.empty() ? 0 : (unsigned char)body[0] % 40 - 8);
            break;
        }
        const int c = map.cell_size();
        require(c >= automap_model::min_cell && c <= automap_model::max_cell);
        require(map.queued() <= (size_t)automap_model::max_queued_descriptions);
        // A slide starts at most two cells away (a zoom during it keeps the offset).
        const int far = 2 * automap_model::max_cell;
        require(std::abs(map.slide_x()) <= far && std::abs(map.slide_y()) <= far);
        // Looking at the picture paints it at most once, and only when the grid changed since
        // the last look: descriptions that replace each other unseen cost no paint.
        const long before = map.pictures_painted();
        require(map.picture().width() == 23 * c + 1);
        require(map.pictures_painted() - before <= 1);
        const long painted = map.pictures_painted();
        map.picture();
        require(map.pictures_painted() == painted);
    }
    vorn_bitmap window(map.renderer_side(), map.renderer_side());
    map.render(window);
    map.mouse(automap_model::pointer::enter, map.cell_size() * 3, map.cell_size() * 2);
    map.render(window);
    return 0;
}

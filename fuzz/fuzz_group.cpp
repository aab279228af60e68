// libFuzzer target: "group" payloads through the group display's model, with its picture, its
// heights and its tool tips at settings and a width the input picks.
#include "panels/group/group_model.h"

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
        switch (which) {
        case setting::group_status_display:
            return display;
        case setting::group_status_inverted_bars:
            return inverted;
        case setting::current_layout:
            return layout;
        default:
            return 0;
        }
    }
    bool character_logged_in() const override { return true; }
    void open_url(const char*) override {}
    bool transfer_focus_main(wxWindow*) override { return false; }
    int display = 1, inverted = 0, layout = 0;
};

const glyph_table& font() {
    static const glyph_table t = glyph_table::uniform(6, 13, 200);
    return t;
}

} // namespace

// Input: one byte of settings (display, inverted, layout, placement), one of the panel's width,
// then payloads separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    settings_host host;
    host.display = data[0] % 3;
    host.inverted = (data[0] >> 2) & 1;
    host.layout = (data[0] >> 3) % 3;
    group_model group(host, font());
    group.placement = (data[0] >> 5) % 3;
    const int width = 1 + data[1] * 2; // up to 511 pixels
    group_rect rect{2, 600, width, 1};
    group.view.geometry = [&] { return rect; };
    group.view.set_geometry = [&](const group_rect& r) { rect = r; };
    group.update_font_metrics();

    // The first line alone, as the parser sees it.
    const std::string rest((const char*)data + 2, size - 2);
    member_status alone;
    if (parse_update_line(rest.c_str(), alone))
        require(alone.name.size() <= (size_t)group_model::max_name_chars);

    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('\0', start);
        if (end == std::string::npos)
            end = rest.size();
        const std::string payload = rest.substr(start, end - start);
        start = end + 1;
        group.set_group(payload.c_str());

        require(group.members().size() <= (size_t)group_model::max_members);
        for (const member_status& m : group.members()) {
            require(m.name.size() <= (size_t)group_model::max_name_chars);
            require(m.kind >= member_plain && m.kind <= member_dashed);
        }
        const int height = group.preferred_height();
        require(height >= 1);
        require(height <= group_model::max_members * (group.normal_row_height() + 1) + 7);
        require(rect.h == height || group.members().empty());
        vorn_bitmap picture(width, height);
        group.render(picture, color_grey);
        for (int y = -1; y <= height; y += 7)
            require(group.tool_tip_at(y).size() <= (size_t)group_model::max_tool_tip_chars);
    }
    return 0;
}

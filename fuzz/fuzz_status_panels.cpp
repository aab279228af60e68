// libFuzzer target: the payloads of the status display and the status bar ("hp", "xpp",
// "enemyhp", "icons", "skystate") and their pictures at sizes the input picks.
#include "panels/status/status_bar_model.h"
#include "panels/status/status_display_model.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void require(bool ok) {
    if (!ok)
        abort();
}

// Answers each setting from on[], chosen by the low two bits of its number, and reports a
// logged-in character.
class settings_host : public panel_host {
  public:
    int setting_value(setting which) const override { return on[(int)which & 3]; }
    bool character_logged_in() const override { return true; }
    void open_url(const char*) override {}
    bool transfer_focus_main(wxWindow*) override { return false; }
    int on[4] = {1, 1, 1, 1};
};

// A fixed-pitch font of 6 by 13 pixel cells, built once and shared by both models.
const glyph_table& font() {
    static const glyph_table t = glyph_table::uniform(6, 13, 200);
    return t;
}

} // namespace

// Input: one byte of settings, two of the bars' size, then payloads separated by NUL bytes, each
// starting with a byte that picks its tag.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    settings_host host;
    // Bits 0 to 3 of the first byte set the four settings, bits 4 to 6 the display's switches and
    // bit 7 is passed to the display's render.
    for (int i = 0; i < 4; i++)
        host.on[i] = (data[0] >> i) & 1;
    const int width = 1 + data[1] * 4;     // up to 1021 pixels
    const int height = 1 + (data[2] & 63); // up to 64
    status_display_model bars(host, font());
    status_bar_model bar(host, font());
    bars.set_switches(data[0] & 16, data[0] & 32, data[0] & 64);
    bars.layout(width, height);
    bar.layout(width, height);
    // A stub pair of callbacks, so the bar never reaches a real main window.
    bar.main_text = {[] { return false; }, [] {}};

    const std::string rest((const char*)data + 3, size - 3);
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('\0', start);
        if (end == std::string::npos)
            end = rest.size();
        const std::string piece = rest.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        const char* payload = piece.c_str() + 1;
        // The tag byte is taken modulo 6, so both 5 and 11 feed strtol's reading of the payload to
        // the ping samples.
        switch ((unsigned char)piece[0] % 6) {
        case 0:
            bars.set_vitals(payload);
            break;
        case 1:
            bars.set_experience(payload);
            break;
        case 2:
            bars.set_enemy(payload);
            break;
        case 3:
            bar.set_conditions(payload);
            break;
        case 4:
            bar.update_sky_display(payload);
            break;
        default:
            bar.add_ping_sample(strtol(payload, nullptr, 10));
            break;
        }
    }

    // Whatever the payloads were, the name and time text stay capped, the minute stays within the
    // day and the experience values never rise.
    require(bars.enemy_name().size() <= (size_t)status_display_model::max_name_chars);
    require(bar.time_text().size() <= (size_t)status_bar_model::max_time_chars);
    require(bar.sky().minute() >= 0 && bar.sky().minute() < sky_model::minutes_per_day);
    for (size_t i = 1; i < bars.experience().size(); i++)
        require(bars.experience()[i - 1] >= bars.experience()[i]);
    require(bar.sky_geometry().width >= 21);

    vorn_bitmap picture(width, height);
    bars.render(picture, data[0] >> 7);
    bar.render(picture, 0);
    // Any zero or negative dimension of the sky's geometry is raised to 1 before the bitmap is
    // made.
    vorn_bitmap sky(bar.sky_geometry().width > 0 ? bar.sky_geometry().width : 1,
                    bar.sky_geometry().height > 0 ? bar.sky_geometry().height : 1);
    bar.sky().render(sky);
    return 0;
}

// The status bar without a display: five condition icons, the sky view, the game clock, the ping
// time and the padlock of a held main text display.
#pragma once

#include "panels/sky/sky_model.h"
#include "panels/status/status_display_model.h"

#include <array>
#include <functional>
#include <string>

class status_bar_model : public status_bar_tag_sink {
  public:
    static constexpr int condition_count = 5;
    static constexpr int ping_samples = 4;
    static constexpr int max_time_chars = 5999;
    static constexpr int padlock_width = 21;
    static constexpr int sky_x = 100, sky_y = 1;

    // The pictures it draws; any may be null (not decoded), which draws nothing.
    struct pictures {
        const vorn_bitmap* padlock = nullptr;
        std::array<const vorn_bitmap*, condition_count> icons{};
    };

    // The main text display it watches: whether it follows new output, and making it follow.
    struct text_display {
        std::function<bool()> following;
        std::function<void()> follow;
    };

    // The sky view's place in the bar, set by layout.
    struct sky_place {
        int x = sky_x, y = sky_y, width = 1, height = 1;
    };

    // A tool tip decision: leave the current one, or set text (null removes it).
    struct tool_tip_answer {
        bool keep = false;
        const char* text = nullptr;
    };

    status_bar_model(const panel_host& host, const glyph_table& font);

    // status_bar_tag_sink: "icons" and "skystate".
    void set_conditions(const char* data) override;
    void update_sky_display(const char* data) override;

    // One measured ping time; the bar shows the mean of the last four.
    void add_ping_sample(long ms);

    // Back to no data: no ping, no time, no icons; hidden, the sky view per "sky_bar".
    void reset();

    void layout(int width, int height);
    void render(vorn_bitmap& target, int flash_steps) const;
    // A mouse event at x: a left button press on the padlock makes the main text display follow.
    tool_tip_answer mouse(int x, bool left_down);

    int edge_flags = 15;
    status_panel_view view;
    // Shows or hides the sky view.
    std::function<void(bool shown)> show_sky;
    pictures images;
    text_display main_text;

    sky_model& sky() { return sky_view; }
    const sky_model& sky() const { return sky_view; }
    const sky_place& sky_geometry() const { return sky_rect; }
    int ping_average() const { return average; }
    int ping_count() const { return count; }
    const std::string& time_text() const { return time; }
    const vorn_color& time_color() const { return time_colour; }
    bool condition(int i) const { return flags[i] != 0; }
    int padlock_x() const { return padlock; }
    int ping_start_x() const { return ping_start; }
    int ping_end_x() const { return ping_end; }
    int clock_start_x() const { return clock_start; }
    int clock_end_x() const { return clock_end; }
    int text_top() const { return text_y; }

  private:
    bool main_text_held() const { return main_text.following && !main_text.following(); }
    void request_repaint() const {
        if (view.repaint)
            view.repaint();
    }

    const panel_host& host;
    const glyph_table& font;
    sky_model sky_view;
    sky_place sky_rect;

    int average = 0, count = 0, ring = 0;
    std::array<int, ping_samples> samples{};
    std::string time;
    vorn_color time_colour{191, 191, 191};
    std::array<int, condition_count> flags{};

    int text_y = 0, ping_start = 0, ping_end = 0, clock_start = 0, clock_end = 0, padlock = 0,
        width = 0;
};

// sky_model: the sky view without a display: the state of "skystate", the stars and the picture.
#pragma once

#include "hud/vorn_bitmap.h"
#include "util/random.h"

#include <array>
#include <functional>

class sky_model {
  public:
    static constexpr int star_count = 200;
    static constexpr int minutes_per_day = 1440;
    // Where the parts of the game's day begin: night runs from night_minute to dawn_minute.
    static constexpr int dawn_minute = 360, day_minute = 435, dusk_minute = 1125,
                         night_minute = 1200;

    struct star {
        float x = 0, y = 0; // 0 .. 1: the sky is twice the window in both directions
        int red = 0, green = 0, blue = 0;
    };

    // The stars are made once, from the generator given (the process's general generator in the
    // program; a seeded one in tests).
    explicit sky_model(random_generator& random = global_random);

    // Stores the state and its tool tip and asks for a repaint when the picture changes (the
    // terrain alone does not). The minute is taken modulo one day, so any number the server
    // sends lands on the clock.
    void set_sky(bool outdoors, bool visible, bool overcast, int terrain, int minute);

    // Paints the whole picture at its own size.
    void render(vorn_bitmap& target) const;

    const char* tool_tip() const { return tip; }
    // True once a state has been set (the view starts with no report of the sky).
    bool has_state() const { return state_set; }
    bool outdoors() const { return is_outdoors; }
    bool sky_visible() const { return is_visible; }
    bool overcast() const { return is_overcast; }
    int terrain() const { return terrain_number; }
    int minute() const { return current_minute; }
    const std::array<star, star_count>& stars() const { return sky_stars; }

    // Filled in by the window that shows the sky.
    std::function<void()> repaint_request;

  private:
    bool is_outdoors = false, is_visible = false, is_overcast = false;
    bool state_set = false;
    int terrain_number = 0;
    int current_minute = 0;
    const char* tip;
    std::array<star, star_count> sky_stars;
};

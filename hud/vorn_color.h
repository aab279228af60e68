// vorn_color: the RGB color every drawing primitive takes, and the eleven stock colors.
#pragma once

// Each channel is nominally 0..255; the primitives store only its low 8 bits into a pixel, and the
// blending and gradient arithmetic works on the int as given.
struct vorn_color {
    constexpr vorn_color() = default;
    constexpr vorn_color(int red, int green, int blue) : red(red), green(green), blue(blue) {}

    int red = 0;
    int green = 0;
    int blue = 0;
};

inline constexpr vorn_color color_white{255, 255, 255};
inline constexpr vorn_color color_light_grey{192, 192, 192};
inline constexpr vorn_color color_grey{128, 128, 128};
inline constexpr vorn_color color_dark_grey{64, 64, 64};
inline constexpr vorn_color color_black{0, 0, 0};
inline constexpr vorn_color color_magenta{255, 0, 255};
inline constexpr vorn_color color_blue{0, 0, 255};
inline constexpr vorn_color color_cyan{0, 255, 255};
inline constexpr vorn_color color_green{0, 255, 0};
inline constexpr vorn_color color_yellow{255, 255, 0};
inline constexpr vorn_color color_red{255, 0, 0};

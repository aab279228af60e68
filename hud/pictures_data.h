// The built-in pictures: PNG files stored in the program. Written by scripts/make_pictures.py.
#pragma once

struct embedded_picture {
    const char* name;
    const unsigned char* png; // a complete PNG file, RGBA with 8 bits per channel
    unsigned size;            // bytes of png
    int width, height;
};

enum builtin_picture {
    picture_logo,                 // the game's name, white with a dark edge, on transparency
    picture_padlock,              // a grey padlock: scrolling is locked
    picture_icon_unarmed,         // condition 0: a sword crossed out, wielding nothing
    picture_icon_asleep,          // condition 1: Z, z, z of a sleeper
    picture_icon_burning_hands,   // condition 2: a red hand
    picture_icon_shocking_grasp,  // condition 3: a pale blue hand
    picture_icon_sickening_touch, // condition 4: a green hand
    builtin_picture_count
};

// The status bar's five condition icons are consecutive, in the order of its condition flags.
constexpr int condition_icon_count = 5;
constexpr int condition_icon_picture(int flag) {
    return picture_icon_unarmed + flag;
}

extern const embedded_picture embedded_pictures[builtin_picture_count];

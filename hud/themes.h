// Color themes: the nine button themes, the nine background themes and the current two.
#pragma once

#include "hud/vorn_color.h"

// Color slots of a button theme. "Edge" slots travel with the face color to the face builder
// but no face is drawn with them.
enum button_theme_slot {
    theme_map_frame = 0,  // frame of the automap display
    theme_list_frame = 1, // frame and separator of the group display
    theme_lit_edge = 2,
    theme_lit_face = 3,
    theme_lit_text = 4,
    theme_lit_hover_frame = 5,
    theme_lit_hover_face = 6,
    theme_lit_hover_text = 7,
    theme_unlit_edge = 8,
    theme_unlit_face = 9,
    theme_unlit_text = 10,
    theme_unlit_hover_frame = 11,
    theme_unlit_hover_face = 12,
    theme_unlit_hover_text = 13,
    theme_pressed_hover_frame = 14,
    theme_pressed_face = 15,
    theme_pressed_text = 16,
    theme_toggled_edge = 17,
    theme_toggled_face = 18,
    theme_toggled_text = 19,
    theme_toggled_hover_frame = 20,
    theme_toggled_hover_face = 21,
    theme_toggled_hover_text = 22,
    theme_disabled_edge = 23,
    theme_disabled_face = 24,
    theme_disabled_text = 25,
    button_theme_slots = 26
};

struct button_theme {
    vorn_color slot[button_theme_slots];
};

// Colors 1, 2 and 3 of the background picture, in that order.
struct background_theme {
    static constexpr int colors = 3;
    vorn_color color[colors];
};

// The theme numbers stored in the settings, with their menu labels, in menu order.
struct theme_name {
    int number;
    const char* label;
};
constexpr int theme_count = 9;
extern const theme_name theme_names[theme_count];

constexpr int theme_red = 2, theme_brown = 40, theme_yellow = 0, theme_ygreen = 50;
constexpr int theme_green = 60, theme_cyan = 70, theme_blue = 1, theme_purple = 80;
constexpr int theme_grey = 90;
// Defaults of the two settings.
constexpr int default_button_theme = theme_blue;
constexpr int default_background_theme = theme_red;

// Position of a theme number in theme_names; numbers not listed there count as Blue.
int theme_index(int number);

// One set of theme records and the two current pointers. The program keeps one (below); a test
// can make its own to see how switching behaves before the records exist.
class theme_set {
  public:
    // Builds the nine records of each kind. Records never change afterwards.
    void create();
    bool created() const { return built; }

    // The record for a theme number (Blue for unlisted numbers); null before create().
    const button_theme* button_record(int number) const;
    const background_theme* background_record(int number) const;

    // Current := the record for the setting's value. A missing record logs an error (above
    // level 1) and falls back to the Blue record.
    void switch_button(int current_theme);
    void switch_background(int current_background_theme);
    // Background first, then buttons.
    void switch_both(int current_theme, int current_background_theme);

    // Null until the first switch.
    const button_theme* current_button() const { return button_current; }
    const background_theme* current_background() const { return background_current; }

  private:
    bool built = false;
    button_theme buttons[theme_count] = {};
    background_theme backgrounds[theme_count] = {};
    const button_theme* button_current = nullptr;
    const background_theme* background_current = nullptr;
};

// The program's themes.
theme_set& program_themes();

// Start-up: builds the records of program_themes(), once, before the main window exists.
void create_themes();
// Switch the program's current themes to the values of the two settings.
void switch_button_theme(int current_theme);
void switch_background_theme(int current_background_theme);
// Background first, then buttons.
void switch_themes(int current_theme, int current_background_theme);

// What every drawing panel reads at the moment it draws; null until the first switch_themes().
const button_theme* current_button_theme();
const background_theme* current_background_theme();

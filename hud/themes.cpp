// Color themes: the records of the nine button and background themes, and switching between them.
#include "hud/themes.h"

#include "util/debug_log.h"

const theme_name theme_names[theme_count] = {
    {theme_red, "Red"},       {theme_brown, "Brown"},   {theme_yellow, "Yellow"},
    {theme_ygreen, "YGreen"}, {theme_green, "Green"},   {theme_cyan, "Cyan"},
    {theme_blue, "Blue"},     {theme_purple, "Purple"}, {theme_grey, "Grey"},
};

namespace {

// Both tables are in the order of theme_names.
const button_theme button_values[theme_count] = {
    // "Red"
    {{{192, 0, 0},     {192, 0, 0},                  // frames: map, list
      {255, 192, 0},   {80, 0, 0},  {255, 255, 255}, // lit: edge, face, text
      {96, 96, 96},    {64, 0, 0},  {255, 255, 255}, // lit hover: frame, face, text
      {128, 96, 0},    {48, 0, 0},  {255, 255, 255}, // unlit: edge, face, text
      {128, 128, 128}, {64, 0, 0},  {255, 255, 255}, // unlit hover: frame, face, text
      {64, 64, 64},    {48, 0, 0},  {192, 192, 192}, // pressed: hover frame, face, text
      {128, 128, 128}, {48, 0, 0},  {255, 255, 255}, // toggled: edge, face, text
      {96, 96, 96},    {32, 0, 0},  {255, 255, 255}, // toggled hover: frame, face, text
      {48, 48, 48},    {32, 0, 0},  {96, 96, 96}}},  // disabled: edge, face, text
    // "Brown"
    {{{160, 96, 64},   {160, 96, 64},                  // frames: map, list
      {160, 96, 64},   {80, 48, 32},  {255, 255, 255}, // lit: edge, face, text
      {96, 96, 96},    {64, 48, 32},  {255, 255, 255}, // lit hover: frame, face, text
      {128, 96, 64},   {48, 32, 16},  {255, 255, 255}, // unlit: edge, face, text
      {128, 128, 128}, {64, 48, 32},  {255, 255, 255}, // unlit hover: frame, face, text
      {64, 64, 64},    {48, 32, 16},  {192, 192, 192}, // pressed: hover frame, face, text
      {128, 128, 128}, {48, 32, 16},  {255, 255, 255}, // toggled: edge, face, text
      {96, 96, 96},    {32, 24, 16},  {255, 255, 255}, // toggled hover: frame, face, text
      {48, 48, 48},    {32, 24, 16},  {96, 96, 96}}},  // disabled: edge, face, text
    // "Yellow"
    {{{192, 192, 0}, {192, 192, 0},                  // frames: map, list
      {255, 255, 0}, {96, 96, 96},  {255, 255, 255}, // lit: edge, face, text
      {192, 192, 0}, {64, 64, 64},  {255, 255, 255}, // lit hover: frame, face, text
      {192, 192, 0}, {48, 48, 48},  {255, 255, 255}, // unlit: edge, face, text
      {255, 255, 0}, {64, 64, 64},  {255, 255, 255}, // unlit hover: frame, face, text
      {128, 128, 0}, {48, 48, 48},  {192, 192, 192}, // pressed: hover frame, face, text
      {255, 255, 0}, {48, 48, 48},  {255, 255, 255}, // toggled: edge, face, text
      {192, 192, 0}, {32, 32, 32},  {255, 255, 255}, // toggled hover: frame, face, text
      {96, 96, 48},  {32, 32, 32},  {96, 96, 96}}},  // disabled: edge, face, text
    // "YGreen"
    {{{144, 192, 0}, {144, 192, 0},                  // frames: map, list
      {192, 255, 0}, {72, 96, 0},   {255, 255, 255}, // lit: edge, face, text
      {144, 192, 0}, {48, 64, 0},   {255, 255, 255}, // lit hover: frame, face, text
      {144, 192, 0}, {32, 48, 0},   {255, 255, 255}, // unlit: edge, face, text
      {192, 255, 0}, {48, 64, 0},   {255, 255, 255}, // unlit hover: frame, face, text
      {96, 128, 0},  {32, 48, 0},   {192, 192, 192}, // pressed: hover frame, face, text
      {192, 255, 0}, {32, 48, 0},   {255, 255, 255}, // toggled: edge, face, text
      {144, 192, 0}, {16, 32, 0},   {255, 255, 255}, // toggled hover: frame, face, text
      {72, 96, 48},  {16, 32, 0},   {96, 96, 96}}},  // disabled: edge, face, text
    // "Green"
    {{{0, 192, 0},     {0, 192, 0},                  // frames: map, list
      {128, 255, 128}, {0, 80, 0},  {255, 255, 255}, // lit: edge, face, text
      {48, 96, 48},    {0, 64, 0},  {255, 255, 255}, // lit hover: frame, face, text
      {0, 128, 0},     {0, 48, 0},  {255, 255, 255}, // unlit: edge, face, text
      {64, 128, 64},   {0, 64, 0},  {255, 255, 255}, // unlit hover: frame, face, text
      {32, 64, 32},    {0, 48, 0},  {192, 192, 192}, // pressed: hover frame, face, text
      {64, 128, 64},   {0, 48, 0},  {255, 255, 255}, // toggled: edge, face, text
      {48, 96, 48},    {0, 32, 0},  {255, 255, 255}, // toggled hover: frame, face, text
      {24, 48, 24},    {0, 32, 0},  {96, 96, 96}}},  // disabled: edge, face, text
    // "Cyan"
    {{{48, 144, 192}, {48, 144, 192},                  // frames: map, list
      {64, 192, 255}, {0, 64, 80},    {255, 255, 255}, // lit: edge, face, text
      {48, 144, 192}, {0, 48, 64},    {255, 255, 255}, // lit hover: frame, face, text
      {32, 96, 128},  {0, 32, 48},    {255, 255, 255}, // unlit: edge, face, text
      {64, 192, 255}, {0, 48, 64},    {255, 255, 255}, // unlit hover: frame, face, text
      {0, 96, 128},   {0, 32, 48},    {192, 192, 192}, // pressed: hover frame, face, text
      {0, 192, 255},  {0, 32, 48},    {255, 255, 255}, // toggled: edge, face, text
      {0, 144, 192},  {0, 24, 32},    {255, 255, 255}, // toggled hover: frame, face, text
      {24, 72, 96},   {0, 24, 32},    {96, 96, 96}}},  // disabled: edge, face, text
    // "Blue"
    {{{48, 48, 192}, {48, 48, 192},                  // frames: map, list
      {64, 64, 255}, {0, 0, 80},    {255, 255, 0},   // lit: edge, face, text
      {48, 48, 192}, {0, 0, 64},    {255, 255, 0},   // lit hover: frame, face, text
      {32, 32, 128}, {0, 0, 48},    {255, 255, 0},   // unlit: edge, face, text
      {64, 64, 255}, {0, 0, 64},    {255, 255, 0},   // unlit hover: frame, face, text
      {0, 0, 128},   {0, 0, 48},    {192, 192, 192}, // pressed: hover frame, face, text
      {0, 0, 255},   {0, 0, 48},    {255, 255, 0},   // toggled: edge, face, text
      {0, 0, 192},   {0, 0, 32},    {255, 255, 0},   // toggled hover: frame, face, text
      {24, 24, 96},  {0, 0, 32},    {96, 96, 96}}},  // disabled: edge, face, text
    // "Purple"
    {{{192, 96, 192},  {192, 96, 192},                  // frames: map, list
      {255, 192, 255}, {80, 0, 80},    {255, 255, 255}, // lit: edge, face, text
      {96, 48, 96},    {64, 0, 64},    {255, 255, 255}, // lit hover: frame, face, text
      {128, 64, 128},  {48, 0, 48},    {255, 255, 255}, // unlit: edge, face, text
      {128, 64, 128},  {64, 0, 64},    {255, 255, 255}, // unlit hover: frame, face, text
      {64, 32, 64},    {48, 0, 48},    {192, 192, 192}, // pressed: hover frame, face, text
      {128, 64, 128},  {48, 0, 48},    {255, 255, 255}, // toggled: edge, face, text
      {96, 48, 96},    {32, 0, 32},    {255, 255, 255}, // toggled hover: frame, face, text
      {48, 24, 48},    {32, 0, 32},    {96, 96, 96}}},  // disabled: edge, face, text
    // "Grey"
    {{{192, 192, 192}, {192, 192, 192},                  // frames: map, list
      {192, 192, 192}, {80, 80, 80},    {255, 255, 255}, // lit: edge, face, text
      {128, 128, 128}, {64, 64, 64},    {255, 255, 255}, // lit hover: frame, face, text
      {96, 96, 96},    {48, 48, 48},    {255, 255, 255}, // unlit: edge, face, text
      {128, 128, 128}, {64, 64, 64},    {255, 255, 255}, // unlit hover: frame, face, text
      {64, 64, 64},    {32, 32, 32},    {192, 192, 192}, // pressed: hover frame, face, text
      {128, 128, 128}, {48, 48, 48},    {255, 255, 255}, // toggled: edge, face, text
      {96, 96, 96},    {32, 32, 32},    {255, 255, 255}, // toggled hover: frame, face, text
      {64, 64, 64},    {32, 32, 32},    {96, 96, 96}}},  // disabled: edge, face, text
};

const background_theme background_values[theme_count] = {
    {{{80, 0, 0}, {56, 0, 0}, {32, 0, 0}}},       // "Red" (2)
    {{{80, 32, 16}, {56, 24, 16}, {32, 16, 8}}},  // "Brown" (40)
    {{{80, 80, 0}, {56, 56, 0}, {32, 32, 0}}},    // "Yellow" (0)
    {{{48, 80, 0}, {32, 56, 0}, {16, 32, 0}}},    // "YGreen" (50)
    {{{0, 80, 0}, {0, 48, 0}, {0, 32, 0}}},       // "Green" (60)
    {{{0, 56, 80}, {0, 40, 64}, {0, 24, 48}}},    // "Cyan" (70)
    {{{0, 0, 96}, {0, 0, 64}, {0, 0, 32}}},       // "Blue" (1 and every other number)
    {{{80, 0, 80}, {56, 0, 56}, {32, 0, 32}}},    // "Purple" (80)
    {{{64, 64, 64}, {32, 32, 32}, {16, 16, 16}}}, // "Grey" (90)
};

} // namespace

int theme_index(int number) {
    int blue = 0;
    for (int i = 0; i < theme_count; ++i) {
        if (theme_names[i].number == number)
            return i;
        if (theme_names[i].number == theme_blue)
            blue = i;
    }
    return blue;
}

void theme_set::create() {
    for (int i = 0; i < theme_count; ++i) {
        buttons[i] = button_values[i];
        backgrounds[i] = background_values[i];
    }
    built = true;
}

const button_theme* theme_set::button_record(int number) const {
    return built ? &buttons[theme_index(number)] : nullptr;
}

const background_theme* theme_set::background_record(int number) const {
    return built ? &backgrounds[theme_index(number)] : nullptr;
}

void theme_set::switch_button(int current_theme) {
    const button_theme* record = button_record(current_theme);
    if (!record) {
        vorn_log_if(log_warnings, "Error in switch_button_theme() - null theme for index %d.\n",
                    current_theme);
        record = button_record(theme_blue);
    }
    button_current = record;
}

void theme_set::switch_background(int current_background_theme) {
    const background_theme* record = background_record(current_background_theme);
    if (!record) {
        vorn_log_if(log_warnings, "Error in switch_background_theme() - null theme for index %d.\n",
                    current_background_theme);
        record = background_record(theme_blue);
    }
    background_current = record;
}

void theme_set::switch_both(int current_theme, int current_background_theme) {
    switch_background(current_background_theme);
    switch_button(current_theme);
}

theme_set& program_themes() {
    static theme_set themes;
    return themes;
}

void create_themes() {
    if (!program_themes().created())
        program_themes().create();
}

void switch_button_theme(int current_theme) {
    program_themes().switch_button(current_theme);
}

void switch_background_theme(int current_background_theme) {
    program_themes().switch_background(current_background_theme);
}

void switch_themes(int current_theme, int current_background_theme) {
    program_themes().switch_both(current_theme, current_background_theme);
}

const button_theme* current_button_theme() {
    return program_themes().current_button();
}

const background_theme* current_background_theme() {
    return program_themes().current_background();
}

// The configuration store's view of the three global fonts.
#pragma once

#include "config/config_ui.h"

#include <cstdint>
#include <string>

class vorn_font;

class wx_config_fonts : public config_fonts {
  public:
    std::string text_font_description() const override;
    int text_font_size() const override;
    std::string button_font_description() const override;
    int button_font_size() const override;
    void apply_text_font(const std::string& description, int size) override;
    void apply_button_font(const std::string& description, int size) override;

    // What was last applied to one font, and the glyph generation that left it with: the same
    // request again, with the font not changed since by anyone else, has nothing to do.
    struct applied_font {
        const vorn_font* font = nullptr;
        std::string description;
        int size = 0;
        uint64_t generation = 0;
    };

  private:
    applied_font text_applied, small_applied, panel_applied;
};

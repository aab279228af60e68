// The configuration store's view of the three global fonts.
#pragma once

#include "config/config_ui.h"

class wx_config_fonts : public config_fonts {
  public:
    std::string text_font_description() const override;
    int text_font_size() const override;
    std::string button_font_description() const override;
    int button_font_size() const override;
    void apply_text_font(const std::string& description, int size) override;
    void apply_button_font(const std::string& description, int size) override;
};

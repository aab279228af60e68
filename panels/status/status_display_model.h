// The status displays without a display: the health, mana, movement, experience and enemy bars
// (status_display_model), and what both status panels share: their edges, their flash and the
// reading of the server's numbers.
#pragma once

#include "config/panel_host.h"
#include "hud/vorn_bitmap.h"
#include "net/tag_sinks.h"

#include <array>
#include <functional>
#include <string>

// The status panels' edges: the bevel of edge_flags, or while a flash runs every edge plus the
// top row, white on odd steps and black on even ones.
void draw_status_edges(vorn_bitmap& target, int width, int height, int edge_flags, int flash_steps);

// The next whitespace-separated decimal word of *text as an int: strtol's value clamped to the int
// range (no digits read as 0). *text moves past the word. False, leaving *text at the end, when no
// word is left.
bool next_status_number(const char** text, int* value);

// What a status panel asks of the window that shows it.
struct status_panel_view {
    std::function<void()> repaint;
    std::function<void(bool shown)> show;
};

class status_display_model : public status_tag_sink {
  public:
    static constexpr int experience_slots = 8;
    static constexpr int max_name_chars = 5999;
    // The tick marks every 100 points stop here: every maximum up to 100000 gets all of them, and
    // a maximum near 2^31 does not cost a loop of millions per paint.
    static constexpr int max_tick_marks = 1000;

    enum label_level { long_labels = 0, short_labels = 1, numbers_only = 2, no_text = 3 };

    // The layout routine's results, for tests and tool tips.
    struct layout_state {
        int level = long_labels;
        int text_y = 0, top_text_y = 0;
        int hp_x = 0, mana_x = 0, move_x = 0, experience_x = 0;
        int bar_width = 0, bar_height = 0, bar_y = 0, top_bar_y = 0;
    };

    // Settings come from host; font measures and draws every text (it may change its glyphs,
    // then layout runs again).
    status_display_model(const panel_host& host, const glyph_table& font);

    // status_tag_sink: "hp", "xpp", "enemyhp".
    void set_vitals(const char* data) override;
    void set_experience(const char* data) override;
    void set_enemy(const char* data) override;

    // Which bars are drawn ("hpbar_enable", "exp_display", "enemy_hpbar_enable").
    void set_switches(bool vitals, bool experience, bool enemy);
    void set_vitals_shown(bool on) { show_vitals = on; }
    void set_experience_shown(bool on) { show_experience = on; }
    void set_enemy_shown(bool on) { show_enemy = on; }

    // Back to no data and hidden.
    void reset();

    // Computes the columns, bar sizes and label level for a window of width x height.
    void layout(int width, int height);
    void render(vorn_bitmap& target, int flash_steps) const;
    // The tool tip at a point of the window, or null for none.
    const char* tool_tip_at(int x, int y) const;

    int edge_flags = 0;
    status_panel_view view;

    int hp() const { return vitals[0]; }
    int hp_max() const { return vitals[1]; }
    int mana() const { return vitals[2]; }
    int mana_max() const { return vitals[3]; }
    int move() const { return vitals[4]; }
    int move_max() const { return vitals[5]; }
    // True once a complete "hp" set has arrived since the last reset.
    bool vitals_received() const { return have_vitals; }
    const std::array<int, experience_slots>& experience() const { return experience_values; }
    int enemy_percent() const { return percent; }
    const std::string& enemy_name() const { return name; }
    const layout_state& current_layout() const { return lay; }
    bool vitals_shown() const { return show_vitals; }
    bool experience_shown() const { return show_experience; }
    bool enemy_shown() const { return show_enemy; }

  private:
    bool setting_on(setting which) const { return host.setting_value(which) != 0; }
    void request_repaint() const {
        if (view.repaint)
            view.repaint();
    }
    void draw_vital(vorn_bitmap& b, int column_x, int value, int maximum, int which) const;

    const panel_host& host;
    const glyph_table& font;
    // hp, hp max, mana, mana max, move, move max.
    std::array<int, 6> vitals{};
    bool have_vitals = false;
    std::array<int, experience_slots> experience_values{};
    std::string name;
    int percent = -1;
    bool show_vitals = false, show_experience = false, show_enemy = false;
    layout_state lay;
};

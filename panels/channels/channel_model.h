// The channel window without a display: the channels sorted by name with their pages and new-text
// marks, the diversion of the server's channel text, the two pages, the tab layout and the tab
// pictures. The window side makes each channel's tab and display through channel_view.
#pragma once

#include "hud/glyph_table.h"
#include "hud/vorn_bitmap.h"
#include "net/tag_sinks.h"
#include "panels/buttons/button_model.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// One channel's tab and text pane as the model drives them.
class channel_pane {
  public:
    virtual ~channel_pane() = default;
    // --- text ---
    virtual void add_ansi_text(const char* bytes, size_t length) = 0;
    // The client's own text (the pane's opening lines).
    virtual void add_text(const char* text) = 0;
    virtual bool received() const = 0;
    virtual void clear_received() = 0;
    // Repaints the pane and clears its mark.
    virtual void refresh() = 0;
    // --- following, for the keys of the input line ---
    virtual bool following() const = 0;
    virtual void follow_if_held() = 0;
    virtual void hold_if_following() = 0;
    virtual void clear_selection() = 0;
    // --- on screen ---
    // The tab's rectangle (and the display's) after a layout.
    virtual void place(const button_rect& tab, const button_rect& display) = 0;
    virtual void show(bool tab_shown, bool display_shown) = 0;
    // The tab's picture changed (selected or new text).
    virtual void tab_changed() = 0;
};

struct channel_record {
    std::string name;
    int page = 0;
    bool new_text = false;
    bool selected = false;
    std::unique_ptr<channel_pane> pane;

    // 0 selected, 1 new text, 2 idle.
    int tab_state() const { return selected ? 0 : new_text ? 1 : 2; }
};

class channel_model;

// The window side: the panes of new channels, the placeholder and the page button.
class channel_view {
  public:
    virtual ~channel_view() = default;
    // The tab and display of a new channel (hidden); all: the "(all)" channel.
    virtual std::unique_ptr<channel_pane> create_channel(const channel_record& record,
                                                         bool all) = 0;
    // The placeholder's pane (shown while the page has no channel), never null.
    virtual channel_pane& placeholder() = 0;
    // The page button's place, whether it shows and which page it shows.
    virtual void page_button(const button_rect& place, bool shown, int page) = 0;
};

class channel_model : public channel_text_sink {
  public:
    // Names keep at most this many bytes and are compared after the cut.
    static constexpr size_t max_name = 39;
    // Every channel costs about five windows of the X server, and a flood of names must not use
    // them up: text for a name beyond this many channels ("(all)" included) goes to "(all)" only.
    static constexpr size_t max_channels = 64;
    static constexpr const char* all_name = "(all)";

    channel_model(channel_view& view, const glyph_table& panel_font);

    // channel_text_sink
    void chdiv(const char* name) override { set_divert_channel(name); }
    void chudiv() override { clear_divert_channel(); }
    bool channel_text(const char* bytes, int length) override {
        return display_socket_data(bytes, length);
    }
    void end_diversion() override { divert = nullptr; }

    void set_divert_channel(const char* name);
    void clear_divert_channel();
    // Into the divert channel and "(all)", marking tabs that are not selected; false (and
    // logged) without a divert channel.
    bool display_socket_data(const char* bytes, int length);
    void clear_channels();
    // The chunk bracket: marks cleared before, marked panes repainted after.
    void reset_received();
    void refresh_received();

    // The player's clicks.
    void select(channel_record* record);
    void toggle_page(channel_record* record);
    void switch_page();

    // The window's rectangle and shown flag.
    void set_geometry(int x, int y, int width, int height);
    void set_shown(bool on);
    bool is_shown() const { return shown; }
    void layout();
    void show();

    // The input line's keys: the current display, or the placeholder's.
    bool current_following();
    void current_follow(bool follow);
    void current_clear_selection();

    channel_record* find(const char* name);
    const std::vector<std::unique_ptr<channel_record>>& channels() const { return list; }
    channel_record* current_channel() const { return current; }
    channel_record* divert_channel() const { return divert; }
    channel_record* all_channel() const { return all; }
    int page_shown() const { return page; }
    // The last layout's tab width and height.
    int tab_width() const { return tw; }
    int tab_height() const { return th; }
    bool placeholder_shown() const { return placeholder_on; }

  private:
    channel_record* add_channel(const std::string& name, bool is_all);
    void mark_new_text(channel_record* r);
    void repair_current();
    int channels_on_page() const;
    channel_pane& current_pane();

    channel_view& view;
    const glyph_table& font;
    std::vector<std::unique_ptr<channel_record>> list; // sorted by name, byte for byte
    channel_record* current = nullptr;
    channel_record* other_current = nullptr;
    channel_record* divert = nullptr;
    channel_record* all = nullptr;
    int page = 0;
    bool shown = true;
    bool placeholder_on = true;
    bool cap_noted = false;
    int x = 0, y = 0, w = 10, h = 10;
    int tw = 1, th = 1;
    button_rect page_rect;
};

// The tab picture for an image state (0 selected, 1 new text, 2 idle) with the label.
void draw_channel_tab(vorn_bitmap& picture, int state, const char* label, const glyph_table& font);
// The page button's picture for page 0 or 1.
void draw_page_button(vorn_bitmap& picture, int page);

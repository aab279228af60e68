// The channel window on screen: a tab (with its small page button) and a display per channel,
// the placeholder tab and display, and the page button, over channel_model.
#pragma once

#include "hud/vorn_embedded_window.h"
#include "panels/channels/channel_model.h"
#include "text/vorn_ansi_display.h"

#include <functional>
#include <memory>

class panel_host;
class vorn_channel_tab;

// A small square that moves a channel to the other page, or switches the page shown.
class vorn_channel_paging_button : public vorn_embedded_window {
  public:
    vorn_channel_paging_button(wxWindow* parent, window_host* host, std::function<void()> press);
    void on_resize(bool) override { request_repaint(); }
    void render(vorn_bitmap* target) override { draw_page_button(*target, page); }
    void set_page(int p);

    accessible_role accessible_kind() const override { return accessible_role::push_button; }
    bool accessible_click() override;

  private:
    std::function<void()> press;
    int page = 0;
};

// A channel's tab: its label in the picture of its state; a left press selects the channel.
class vorn_channel_tab : public vorn_embedded_window {
  public:
    vorn_channel_tab(wxWindow* parent, window_host* host, const std::string& label,
                     std::function<void()> select, std::function<void()> move_page);
    void on_resize(bool) override;
    void render(vorn_bitmap* target) override;
    void set_state(int s);
    vorn_channel_paging_button* page_button() const { return pager; }

    accessible_role accessible_kind() const override { return accessible_role::page_tab; }
    std::string accessible_name() const override;
    std::string accessible_description() const override;
    bool accessible_selected() const override { return state == 0; }
    // The tabs are read as one page tab list.
    std::string accessible_group() const override { return "Channels"; }
    bool accessible_click() override;

  private:
    std::string label;
    std::function<void()> select;
    int state = 2;
    vorn_channel_paging_button* pager;
};

// A channel's text pane: an ANSI display whose frame opens under its tab.
class vorn_channel_display : public vorn_ansi_display {
  public:
    vorn_channel_display(wxWindow* parent, panel_host* host, const wxString& name);
    void render(vorn_bitmap* target) override;
    // The tab's x and width relative to the display; width 0: no tab, the frame is closed.
    void set_tab(int tab_x, int tab_width);

  private:
    int tab_x = 0, tab_w = 0;
};

class vorn_channel_window : public vorn_transparent_window, private channel_view {
  public:
    vorn_channel_window(wxWindow* parent, panel_host* host);
    ~vorn_channel_window() override;

    channel_model& model() { return channels; }
    void show(bool on) override { channels.set_shown(on); }
    void layout() override { channels.set_geometry(x, y, width, height); }
    void render_faces() override;
    void apply_themes() override { render_faces(); }
    // The text font for every display.
    void apply_fonts() override;
    void set_channel_font(vorn_font* font);

    vorn_channel_paging_button* page_button() const { return pager; }
    vorn_channel_tab* placeholder_tab() const;

    // The click of an on-screen button, for every fired click of a tab or a page button.
    std::function<void()> click_sound;

  private:
    // action, then the click; the window may be gone after action, this object is not.
    std::function<void()> clicking(std::function<void()> action);

    class pane;
    std::unique_ptr<channel_pane> create_channel(const channel_record& record, bool all) override;
    channel_pane& placeholder() override;
    void page_button(const button_rect& place, bool shown, int page) override;

    panel_host* host;
    std::unique_ptr<pane> placeholder_pane;
    vorn_channel_paging_button* pager = nullptr;
    channel_model channels;
};

// The pop-up windows on screen: the floating window with its text pane, its toggle button in the
// bar at the bottom of the main window, and the manager that takes "window_create", finds the
// panes for "append" and "divert" and ends them all when the connection does.
#pragma once

#include "config/char_cfg.h"
#include "hud/vorn_frame.h"
#include "net/command_origin.h"
#include "net/tag_sinks.h"
#include "panels/buttons/vorn_buttons.h"
#include "panels/popups/popup_model.h"

#include <functional>
#include <map>
#include <string>

class panel_host;
class vorn_ansi_display;
class vorn_font;
class vorn_popup_button;
class vorn_popup_manager;

// What the pop-ups ask of the program: commands to the server, the character's geometry
// records, and a pane that goes away (it must stop being the text target at once).
struct popup_actions {
    std::function<void(const char* line, bool echo, command_origin origin)> run_command;
    std::function<popup_geometry(const char* name)> lookup_geometry;
    std::function<void(const popup_geometry& record)> store_geometry;
    std::function<void(vorn_ansi_display* display)> display_gone;
    // The click of an on-screen button, for every fired click of a pop-up bar button.
    std::function<void()> click_sound;
};

class vorn_popup_window : public vorn_frame {
  public:
    vorn_popup_window(wxWindow* parent, panel_host* host, const wxString& title,
                      const popup_actions& actions);
    ~vorn_popup_window() override;

    vorn_ansi_display& display() { return *pane; }
    // Client size for columns x rows characters of the pane's font, within the display.
    void set_text_size(int columns, int rows);
    void set_command(const std::string& text) { command = text; }
    const std::string& get_command() const { return command; }
    // The window's command to the server, as the server wrote it.
    void send_command();
    bool Show(bool show = true) override;

    vorn_popup_button* controller() const { return button; }
    void link(vorn_popup_button* b) { button = b; }

  private:
    void on_size(wxSizeEvent& event);
    void on_close(wxCloseEvent& event);
    void on_iconize(wxIconizeEvent& event);
    void on_show(wxShowEvent& event);

    vorn_ansi_display* pane;
    vorn_popup_button* button = nullptr;
    std::string command;
    const popup_actions& actions;
    // What the program last asked for, whatever the window system did since.
    bool wanted_shown = false;
};

// The button's face model comes first, so that it exists before the image button takes its state.
struct popup_button_face {
    explicit popup_button_face(const glyph_table& font) : face(font) {}
    command_button_model face;
};

class vorn_popup_button : private popup_button_face, public vorn_image_button {
  public:
    vorn_popup_button(wxWindow* parent, window_host* host, vorn_popup_manager& manager,
                      const std::string& name, int menu_id);
    ~vorn_popup_button() override;

    // Opens a closed window (telling the server first) or closes an open one.
    void toggle_state();
    void close_popup();
    void unlink_window(vorn_popup_window* w);
    // The connection ended: the window goes now, the button once the event in hand is over.
    void destroy_popup();

    vorn_popup_window* window() const { return target; }
    void set_window(vorn_popup_window* w) { target = w; }
    const std::string& name() const { return face.get_label(); }
    command_button_model& model() { return face; }
    int menu_item() const { return menu_id; }
    std::string accessible_name() const override;

  protected:
    const vorn_bitmap& current_face() override;

  private:
    void set_image_state(int state);

    vorn_popup_manager& manager;
    vorn_popup_window* target = nullptr;
    int menu_id;
};

class vorn_popup_manager : public vorn_transparent_window, public popup_tag_sink {
  public:
    // parent: the main window, which holds the bar and parents the windows. menu may be null.
    vorn_popup_manager(wxWindow* parent, panel_host* host, popup_menu_ops* menu,
                       popup_actions actions);
    ~vorn_popup_manager() override;

    // popup_tag_sink
    void window_create(const char* data) override;

    vorn_ansi_display* find_display(const char* name);
    vorn_popup_button* find_button(const std::string& name);
    void toggle_popup(int k);
    // A click on the menu item with that id.
    void toggle_menu_item(int id);
    void store_all();
    void destroy_all();
    void reset_positions();
    void change_font(vorn_font* font);
    void flash_all();
    // The main window's tick: every pane that took text is repainted once.
    void flush_received_text();

    // vorn_transparent_window
    void show(bool on) override;
    void layout() override;
    void render_faces() override;
    void apply_themes() override { render_faces(); }
    void apply_fonts() override;

    const popup_lists& lists() const { return popups; }
    popup_menu_ops* menu() const { return menu_ops; }
    const popup_actions& actions() const { return acts; }
    // The display's size, found once at start-up.
    int display_width() const { return display_w; }
    int display_height() const { return display_h; }
    // Whether the display server lets the windows be placed and tells where they are (not so on
    // Wayland). Where it does not, the windows go where the compositor puts them, only their
    // sizes are restored, and the places saved under a display that had them are kept.
    bool places_windows() const { return placing; }
    void set_places_windows(bool on) { placing = on; }

  private:
    vorn_popup_button* button_of(const popup_lists::entry* e) const;

    panel_host* host;
    popup_menu_ops* menu_ops;
    popup_actions acts;
    popup_lists popups;
    std::map<int, vorn_popup_button*> buttons;
    int next_key = 1;
    int display_w = 0, display_h = 0;
    bool placing = true;
};

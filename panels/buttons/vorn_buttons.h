// The button groups on screen: vorn_image_button (faces, mouse, the fired click and its tick),
// the command and function-key buttons over their models, and the three groups the main window
// places: direction pad, hint column and function-key row.
#pragma once

#include "hud/vorn_embedded_window.h"
#include "panels/buttons/button_model.h"

#include <array>
#include <functional>
#include <memory>

class panel_host;

// Hides a window now and destroys it once the event being handled has finished: a click can end
// in a disconnect that removes windows whose own handler is still running.
void destroy_after_event(wxWindow* window);

class vorn_image_button : public vorn_embedded_window {
  public:
    vorn_image_button(wxWindow* parent, window_host* host, image_button_state& state);

    void on_resize(bool) override { request_repaint(); }
    void render(vorn_bitmap* target) override;
    bool animation_callback(int elapsed_ms) override { return flash_tick(elapsed_ms); }
    bool Show(bool show = true) override;

    // Sounds the click of every fired click (set by the group).
    std::function<void()> click_sound;

    // On the accessibility bus: a push button whose "click" fires it as a mouse click does.
    accessible_role accessible_kind() const override { return accessible_role::push_button; }
    bool accessible_enabled() const override { return state.enabled(); }
    bool accessible_click() override;

  protected:
    // The face for the current state, built for the window's size.
    virtual const vorn_bitmap& current_face() = 0;

  private:
    void on_mouse(wxMouseEvent& event);
    // The wxEVT_BUTTON event to the button's own handler, then the tick.
    void fire();

    image_button_state& state;
};

class vorn_command_button : public vorn_image_button {
  public:
    // click runs when the button fires (its wxEVT_BUTTON handler).
    vorn_command_button(wxWindow* parent, window_host* host, command_button_model& model,
                        std::function<void()> click);
    command_button_model& model() { return m; }

    // The label set with set_accessible_label (the direction pad's words), else the face's.
    std::string accessible_name() const override;

  protected:
    const vorn_bitmap& current_face() override;

  private:
    command_button_model& m;
};

class vorn_fkey_button : public vorn_image_button {
  public:
    vorn_fkey_button(wxWindow* parent, window_host* host, fkey_button_model& model,
                     std::function<void()> click);
    fkey_button_model& model() { return m; }

    // The key and its caption, "F1: caption".
    std::string accessible_name() const override;

  protected:
    const vorn_bitmap& current_face() override;

  private:
    fkey_button_model& m;
};

class vorn_direction_buttons : public vorn_transparent_window {
  public:
    vorn_direction_buttons(wxWindow* parent, window_host* host, button_groups_model& model);
    void show(bool on) override;
    void layout() override;
    void render_faces() override;
    void apply_themes() override { render_faces(); }
    // The fonts are rebuilt in place: every face (and caption split) is made again.
    void apply_fonts() override { render_faces(); }
    vorn_command_button* button(int i) const { return buttons[(size_t)i]; }

  private:
    button_groups_model& model;
    std::array<vorn_command_button*, direction_pad_model::count> buttons{};
};

class vorn_hint_buttons : public vorn_transparent_window {
  public:
    vorn_hint_buttons(wxWindow* parent, window_host* host, button_groups_model& model);
    void show(bool on) override;
    // Runs only while the group is shown: disabled buttons hide, runs stand apart.
    void layout() override;
    void render_faces() override;
    void apply_themes() override { render_faces(); }
    // The fonts are rebuilt in place: every face (and caption split) is made again.
    void apply_fonts() override { render_faces(); }
    void flash_all();
    vorn_command_button* button(int i) const { return buttons[(size_t)i]; }

  private:
    button_groups_model& model;
    std::array<vorn_command_button*, hint_column_model::count> buttons{};
};

class vorn_fkey_manager : public vorn_transparent_window {
  public:
    vorn_fkey_manager(wxWindow* parent, window_host* host, button_groups_model& model);
    void show(bool on) override;
    void layout() override;
    void render_faces() override;
    void apply_themes() override { render_faces(); }
    // The fonts are rebuilt in place: every face (and caption split) is made again.
    void apply_fonts() override { render_faces(); }
    vorn_fkey_button* button(int i) const { return buttons[(size_t)i]; }

  private:
    button_groups_model& model;
    std::array<vorn_fkey_button*, fkey_row_model::count> buttons{};
};

// The model of all three groups and their shells, as the main window creates them.
class vorn_button_groups {
  public:
    // Labels and captions in the panel font, key labels in the small font (both made at
    // start-up; without them no text is drawn).
    vorn_button_groups(wxWindow* parent, panel_host* host);

    button_groups_model& model() { return groups; }
    vorn_direction_buttons& directions() { return *pad; }
    vorn_hint_buttons& hints() { return *hint_column; }
    vorn_fkey_manager& fkeys() { return *key_row; }

  private:
    button_groups_model groups;
    std::unique_ptr<vorn_direction_buttons> pad;
    std::unique_ptr<vorn_hint_buttons> hint_column;
    std::unique_ptr<vorn_fkey_manager> key_row;
};

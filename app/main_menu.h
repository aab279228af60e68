// main_menu: builds the main window's menu bar from the menu tree and answers its items; it also
// raises the confirmation dialogs for the menus and the window's close button.
#pragma once

#include "app/confirm_dialogs.h"
#include "app/confirmations.h"
#include "app/log_saver.h"
#include "app/menu_model.h"
#include "text/log_export.h"

#include <memory>
#include <string>

class automap_model;
class channel_model;
class exit_request;
class layout_request;
class link_opener;
class main_commands;
class main_input_host;
class menu_marks;
class settings_view;
class speech_control;
class text_path;
class wxFont;
class wxFrame;
class wxMenu;
class wxMenuBar;

class main_menu : private confirm_host {
  public:
    // frame: the dialogs' parent, repainted after a map item; marks: the check marks; commands:
    // the lines the dialogs send and the help screens; exit: the program's end; text: the
    // client's messages and the main text window; settings: fonts and themes; keys: the window
    // actions the keyboard shares; layout: after a map item; links: the browser; speech: its
    // switch.
    main_menu(wxFrame& frame, menu_marks& marks, main_commands& commands, exit_request& exit,
              text_path& text, settings_view& settings, main_input_host& keys,
              layout_request& layout, link_opener& links, speech_control& speech);

    // The panels the menus act on, once they exist.
    void set_channels(channel_model* channel_displays) { channels = channel_displays; }
    void set_automap(automap_model* map) { automap = map; }

    // The seven menus; the caller attaches the bar to the window, which then owns it.
    wxMenuBar* build();
    // Runs the item's handler; false for an id this menu does not answer (the pop-up windows').
    bool handle(int id);

    // The close button's confirmation.
    void verify_program_exit() { ::verify_program_exit(*this); }
    confirm_dialogs& dialogs() { return *confirm; }
    // True while a confirmation dialog is open.
    bool asking() const { return open_dialogs > 0; }

    // What the font dialogs' OK does with the chosen font; sizes are held to what the
    // configuration keeps.
    void apply_chosen_text_font(const wxFont& chosen);
    void apply_chosen_button_font(const wxFont& chosen);

    // "Save Logfile": the file dialog, then save_logfile with the chosen path and format.
    void save_logfile_dialog();
    // Saves the main window's text to path in format (the file is written on a worker thread) and
    // says in the main window how it went once it is done.
    void save_logfile(const std::string& path, log_format format);

  private:
    // confirm_host
    bool is_connected() override;
    login_phase current_login_phase() override;
    confirm_button ask(confirm_dialog which) override;
    void process_command(const char* line, bool echo) override;
    void shutdown() override;
    void begin_client_message() override;
    void write_main_text(const char* text) override;

    wxMenu* build_menu(const std::vector<menu_item_spec>& items);

    // Handlers, by id range (see the table in main_menu.cpp).
    void on_setting_item(int id);
    void on_file(int id);
    void on_sounds(int id);
    void on_speech(int id);
    void on_default_preferences(int id);
    void on_default_colors(int id);
    void on_font_colors(int id);
    void on_font_step(int id);
    void on_font_dialog(int id);
    void on_automap(int id);
    void on_docked_map(int id);
    void on_map_size(int id);
    void on_web_link(int id);
    void on_help(int id);

    wxFrame& frame;
    menu_marks& marks;
    main_commands& commands;
    exit_request& exit;
    text_path& text;
    settings_view& settings;
    main_input_host& keys;
    layout_request& layout;
    link_opener& links;
    speech_control& speech;
    channel_model* channels = nullptr;
    automap_model* automap = nullptr;
    // Waits for a save in progress when the menu goes.
    log_saver saver;
    std::unique_ptr<confirm_dialogs> confirm;
    int open_dialogs = 0;
};

// The five confirmation dialogs: a centred text above a row of standard buttons, created hidden
// with the main window and shown modally when a path asks.
#pragma once

#include "app/confirmations.h"

#include <wx/dialog.h>

class vorn_confirm_dialog : public wxDialog {
  public:
    vorn_confirm_dialog(wxWindow* parent, confirm_dialog which);

    // Centred over the window (its position plus half the difference of the sizes), hidden
    // first if it is showing, then modal; returns the button that ended it.
    confirm_button show_centred(wxWindow* over);
    confirm_dialog kind() const { return which; }

    static int button_id(confirm_button button);

  private:
    void on_button(wxCommandEvent& event);

    confirm_dialog which;
};

class vorn_save_quit_dialog : public vorn_confirm_dialog {
  public:
    explicit vorn_save_quit_dialog(wxWindow* parent)
        : vorn_confirm_dialog(parent, confirm_dialog::save_quit) {}
};

class vorn_pgm_exit_dialog : public vorn_confirm_dialog {
  public:
    explicit vorn_pgm_exit_dialog(wxWindow* parent)
        : vorn_confirm_dialog(parent, confirm_dialog::pgm_exit) {}
};

class vorn_disconnect_dialog : public vorn_confirm_dialog {
  public:
    explicit vorn_disconnect_dialog(wxWindow* parent)
        : vorn_confirm_dialog(parent, confirm_dialog::disconnect) {}
};

class vorn_newbie_disconnect_dialog : public vorn_confirm_dialog {
  public:
    explicit vorn_newbie_disconnect_dialog(wxWindow* parent)
        : vorn_confirm_dialog(parent, confirm_dialog::newbie_disconnect) {}
};

class vorn_newbie_quit_dialog : public vorn_confirm_dialog {
  public:
    explicit vorn_newbie_quit_dialog(wxWindow* parent)
        : vorn_confirm_dialog(parent, confirm_dialog::newbie_quit) {}
};

// The main window's five dialogs. They are its children: the toolkit destroys them with it.
class confirm_dialogs {
  public:
    explicit confirm_dialogs(wxWindow* parent);
    vorn_confirm_dialog& get(confirm_dialog which) { return *dialogs[(int)which]; }

  private:
    vorn_confirm_dialog* dialogs[confirm_dialog_count] = {};
};

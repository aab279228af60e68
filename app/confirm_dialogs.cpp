// The confirmation dialogs: layout, buttons and modal showing.
#include "app/confirm_dialogs.h"

#include "util/debug_log.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// Space around the text and around the button row.
constexpr int dialog_border = 10;

} // namespace

vorn_confirm_dialog::vorn_confirm_dialog(wxWindow* parent, confirm_dialog which)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(confirm_spec(which).title), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      which(which) {
    const confirm_dialog_spec& spec = confirm_spec(which);
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(spec.text), wxDefaultPosition,
                                 wxDefaultSize, wxALIGN_CENTRE),
                0, wxALL | wxALIGN_CENTRE_HORIZONTAL, dialog_border);
    wxStdDialogButtonSizer* buttons = new wxStdDialogButtonSizer;
    for (int i = 0; i < spec.button_count; i++) {
        const int id = button_id(spec.buttons[i].button);
        buttons->AddButton(new wxButton(this, id, wxString::FromUTF8(spec.buttons[i].label)));
        Bind(wxEVT_BUTTON, &vorn_confirm_dialog::on_button, this, id);
    }
    buttons->Realize();
    // A key the player meant for the game must not answer the question: Return and the focus
    // start on "&Cancel", never on a button that ends the program or the character.
    if (wxButton* cancel = wxDynamicCast(FindWindow(wxID_CANCEL), wxButton))
        cancel->SetDefault();
    column->Add(buttons, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, dialog_border);
    SetSizer(column);
    column->Fit(this);
}

int vorn_confirm_dialog::button_id(confirm_button button) {
    switch (button) {
    case confirm_button::ok:
        return wxID_OK;
    case confirm_button::no:
        return wxID_NO;
    case confirm_button::cancel:
        break;
    }
    return wxID_CANCEL;
}

void vorn_confirm_dialog::on_button(wxCommandEvent& event) {
    const confirm_dialog_spec& spec = confirm_spec(which);
    for (int i = 0; i < spec.button_count; i++)
        if (button_id(spec.buttons[i].button) == event.GetId())
            vorn_log_if(log_warnings, "%s\n", spec.buttons[i].handler_name);
    if (IsModal())
        EndModal(event.GetId());
    else
        Hide();
}

confirm_button vorn_confirm_dialog::show_centred(wxWindow* over) {
    if (over) {
        const wxPoint at = over->GetPosition();
        const wxSize outer = over->GetSize(), own = GetSize();
        Move(at.x + (outer.GetWidth() - own.GetWidth()) / 2,
             at.y + (outer.GetHeight() - own.GetHeight()) / 2);
    }
    if (IsShown())
        Hide();
    // The focus goes to "&Cancel" once the dialog is up (the toolkit would give it to the first
    // button).
    CallAfter([this] {
        if (wxWindow* cancel = FindWindow(wxID_CANCEL))
            cancel->SetFocus();
    });
    switch (ShowModal()) {
    case wxID_OK:
        return confirm_button::ok;
    case wxID_NO:
        return confirm_button::no;
    default:
        return confirm_button::cancel;
    }
}

confirm_dialogs::confirm_dialogs(wxWindow* parent) {
    dialogs[(int)confirm_dialog::newbie_quit] = new vorn_newbie_quit_dialog(parent);
    dialogs[(int)confirm_dialog::save_quit] = new vorn_save_quit_dialog(parent);
    dialogs[(int)confirm_dialog::pgm_exit] = new vorn_pgm_exit_dialog(parent);
    dialogs[(int)confirm_dialog::newbie_disconnect] = new vorn_newbie_disconnect_dialog(parent);
    dialogs[(int)confirm_dialog::disconnect] = new vorn_disconnect_dialog(parent);
}

// modal_dialog_watch: the modal dialogs open in the program right now (file, font, message and
// confirmation dialogs alike), as the toolkit shows them. Each runs an event loop of its own in
// which the main window's timers go on ticking, so whatever would destroy the window asks here
// first.
#pragma once

#include <vector>
#include <wx/modalhook.h>

class modal_dialog_watch : public wxModalDialogHook {
  public:
    modal_dialog_watch() { Register(); }
    ~modal_dialog_watch() override { Unregister(); }
    modal_dialog_watch(const modal_dialog_watch&) = delete;
    modal_dialog_watch& operator=(const modal_dialog_watch&) = delete;

    bool any_open() const { return !open.empty(); }
    // The innermost open dialog, or null.
    wxDialog* innermost() const { return open.empty() ? nullptr : open.back(); }

  protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

  private:
    std::vector<wxDialog*> open;
};

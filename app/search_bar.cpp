// search_bar: opening and closing the scrollback's search field, and saying what it found.
#include "app/search_bar.h"

#include "app/main_speech.h"
#include "app/window_roles.h"
#include "hud/vorn_accessible.h"
#include "text/vorn_search_field.h"
#include "util/client_text.h"

#include <wx/textctrl.h>

search_bar::search_bar(wxWindow* parent, window_host* host, ansi_display_core& pane,
                       layout_request& layout, main_speech& speech)
    : finder(pane), view(new vorn_search_field(parent, host, wxID_ANY, finder)), layout(layout),
      speech(speech) {
    finder.status_changed = [this] { view->status_changed(); };
    finder.found = [this](const std::string& status, const std::string& line) {
        tell(status, line);
    };
    view->escape_pressed = [this] { close(); };
    view->key_first = [this](int code, bool ctrl, bool alt, bool shift) {
        return this->speech.key(code, ctrl, alt, shift);
    };
}

// The field reads the prompt: it goes with it, before the frame destroys the rest of its children.
search_bar::~search_bar() {
    delete view;
}

void search_bar::open() {
    if (!finder.is_open()) {
        finder.open();
        view->clear_field();
        view->Show();
        layout.layout();
    }
    view->take_keyboard();
}

void search_bar::close() {
    if (!finder.is_open())
        return;
    finder.close();
    view->clear_field();
    view->Hide();
    layout.layout();
    if (return_keyboard)
        return_keyboard();
}

wxWindow* search_bar::keyboard_home() const {
    return finder.is_open() ? &view->field() : nullptr;
}

// Kestrel's voice says the line found (or "No match"); the screen reader is told the count, and
// the line too while Kestrel's voice is off, so it is said once.
void search_bar::tell(const std::string& status, const std::string& line) {
    const std::string line_words = latin1_to_utf8(line);
    const bool voiced = speech.control().say_now(line.empty() ? status : line_words);
    if (!accessible_active())
        return;
    accessible_announce(voiced || line.empty() ? status : status + ": " + line_words);
}

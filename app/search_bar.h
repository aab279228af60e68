// search_bar: the scrollback's search as the main window has it: the field opens above the input
// line (Ctrl+F, File menu) and takes the keyboard, the tick steps the search, what it finds is
// said by Kestrel's voice and told to the screen reader, and Escape closes it and gives the
// keyboard back to the input line.
#pragma once

#include "text/search_prompt.h"

#include <functional>
#include <string>

class ansi_display_core;
class layout_request;
class main_speech;
class vorn_search_field;
class window_host;
class wxWindow;

class search_bar {
  public:
    // parent: the field's; host: the field's host; pane: the main text's, searched; layout: asked
    // when the field opens or closes (it takes room from the main text); speech: the voice, and
    // its keys in the field as in the input line.
    search_bar(wxWindow* parent, window_host* host, ansi_display_core& pane, layout_request& layout,
               main_speech& speech);
    ~search_bar();
    search_bar(const search_bar&) = delete;
    search_bar& operator=(const search_bar&) = delete;

    // Opens the field (or, open, gives it the keyboard again with its query selected).
    void open();
    // Ends the search and hides the field; the view follows the output again.
    void close();
    bool is_open() const { return finder.is_open(); }
    // Where the keyboard goes while the field is open.
    wxWindow* keyboard_home() const;

    // The main window's tick.
    void tick() { finder.tick(); }
    bool has_work() const { return finder.has_work(); }

    vorn_search_field& field() { return *view; }
    search_prompt& prompt() { return finder; }

    // Gives the keyboard back to the input line once the field has closed.
    std::function<void()> return_keyboard;

  private:
    // What was found, for the voice and the screen reader.
    void tell(const std::string& status, const std::string& line);

    search_prompt finder;
    vorn_search_field* view; // a child of the frame: destroyed with it
    layout_request& layout;
    main_speech& speech;
};

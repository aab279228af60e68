// The custom-drawn windows on the desktop's accessibility bus. The toolkit gives a window of ours
// only an unnamed panel; these functions let it ask the window's accessible_peer instead. Nothing
// is built until an assistive program (a screen reader) asks for a window's accessible object.
#pragma once

#include <string>

class wxWindow;
class accessible_peer;

// From now on the accessibility bus sees window through peer (the window's own widget).
void accessible_attach(wxWindow* window, accessible_peer* peer);
// The window is going away: its accessible object, if one was made, reports itself defunct and
// never reads peer again.
void accessible_detach(wxWindow* window);
// Once per tick of the main window: new text of the text panes is announced (at most one event
// per pane and tick), and changed names, descriptions and states are notified. Costs nothing
// while no accessible object exists.
void accessible_tick();
// Whether accessible_tick has work: windows that appeared to tell, or a check the last tick left
// owed (text held back while it kept coming, names, states and descriptions compared at most every
// 100 and 500 ms). Never while no assistive program reads the window. Made true again on the GUI
// thread only: by a window made while one reads, and by any tick (the text and values a tick
// brings are compared once their period is over).
bool accessible_has_work();
// How long until the owed check falls due, in milliseconds: 0 when the next tick has work at once,
// -1 when there is none. The ticks in between would find nothing to do, so the tick may rest
// until then.
int accessible_due_in_ms();
// Accessible objects of ours alive now (none until an assistive program asks).
int accessible_object_count();

// The input line is a toolkit text widget of its own, which keeps the keyboard focus. It is named
// for the screen reader (the text widget itself, so the name is said with the focus), and it is
// where announcements are presented: a screen reader speaks a change of the focused object's
// description, and nothing said by an object without the focus.
void accessible_input_line(wxWindow* line, const std::string& name);
// Another text field of ours that takes the keyboard for a while (the scrollback's search field):
// named for the screen reader, and while it has the focus, announcements are presented through it
// instead of the input line, since a screen reader says only what the focused object tells.
void accessible_text_field(wxWindow* field, const std::string& name);
// While the server hides the player's input (a password), the input line is a password field and
// its typed characters never reach the bus; visible again, it is a text field as before.
void accessible_input_hidden(wxWindow* line, bool hidden);
// Whether an assistive program reads the window: it has asked for one of our objects.
bool accessible_active();
// Text for the screen reader to present at once, while the input line keeps the focus: set as the
// input line's description and cleared again, so it is said once and never repeated with the
// focus. Nothing happens until an assistive program reads the window.
void accessible_announce(const std::string& text);
// A scroll bar whose position follows text as it pours in: a reader reads its value when it asks
// for it, but is not told of every step (fifty a second during a flood).
void accessible_quiet_value_changes(wxWindow* range);

// The custom-drawn windows on the desktop's accessibility bus. The toolkit gives a window of ours
// only an unnamed panel; these functions let it ask the window's accessible_peer instead. Nothing
// is built until an assistive program (a screen reader) asks for a window's accessible object.
#pragma once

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
// Accessible objects of ours alive now (none until an assistive program asks).
int accessible_object_count();

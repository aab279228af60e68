// session_end: SIGTERM and SIGHUP, with which a session manager ends the programs of a session at
// logout, turned into a request the main window's tick serves like "//quit".
#pragma once

// Installs the handlers of SIGTERM and SIGHUP. A handler only notes the signal; everything else
// (closing dialogs, saving, the exit) happens on the next tick. A signal the program was started
// with ignored (nohup) stays ignored. Returns false when a handler could not be installed
// (logged).
bool catch_session_end_signals();

// The first of those signals that arrived, or 0. It stays set: once asked to end, the program
// ends. A second signal (logind sends SIGHUP right after SIGTERM) changes nothing.
int session_end_signal();

// session_end: SIGTERM and SIGHUP, with which a session manager ends the programs of a session at
// logout, turned into a request the main window's tick serves like "//quit"; and the pipe through
// which they wake the main loop, which other threads use as well.
#pragma once

// Installs the handlers of SIGTERM and SIGHUP. A handler only notes the signal and wakes the main
// loop; everything else (closing dialogs, saving, the exit) happens on the tick that follows, so
// a client whose loop sleeps still ends. A signal the program was started with ignored (nohup)
// stays ignored. Returns false when a handler could not be installed (logged).
bool catch_session_end_signals();

// The first of those signals that arrived, or 0. It stays set: once asked to end, the program
// ends. A second signal (logind sends SIGHUP right after SIGTERM) changes nothing.
int session_end_signal();

// The main loop's wake-up: a pipe whose reading end the main loop watches while it sleeps. Opened
// once on the GUI thread (catch_session_end_signals opens it first); false when it could not be
// (logged), and then nothing wakes the loop but its own events.
bool open_main_loop_wake();
// The reading end, or -1 before it was opened.
int main_loop_wake_descriptor();
// Wakes the main loop: safe in a signal handler and on any thread; does nothing before the pipe
// was opened. A pipe already full wakes it all the same.
void wake_main_loop();
// Takes what the pipe holds, on the GUI thread, once the loop woke.
void drain_main_loop_wake();

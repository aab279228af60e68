// main_loop_waiting: whether the main loop has events waiting that a long step of the tick makes
// way for.
#pragma once

// True when a source of the main loop at its default priority or above is ready to be served:
// input, a message on a bus (a screen reader's question), a timer that is due, the toolkit's own
// events. Redraws and idle work, at lower priorities, do not count. Nothing is dispatched here:
// what is ready is served by the loop once the caller returns to it. Main thread only.
bool main_loop_has_waiting_events();

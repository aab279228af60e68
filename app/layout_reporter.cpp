// layout_reporter: the report built from the configuration and sent when it is due.
#include "app/layout_reporter.h"

#include "app/session_events.h"
#include "app/session_state.h"
#include "app/window_roles.h"
#include "config/dconfig.h"
#include "net/layout_report.h"
#include "util/fixed_string.h"

layout_reporter::layout_reporter(const session_state& state, session_events& events,
                                 command_sink& commands)
    : state(state), commands(commands) {
    session_hooks hooks;
    // Each login marks the report due; the tick then sends it once the state reports a character
    // playing.
    hooks.logged_in = [this] { mark_due(); };
    events.subscribe(hooks);
}

bool layout_reporter::has_work() const {
    return due && state.playing();
}

void layout_reporter::send_if_due() {
    if (!state.playing() || !due)
        return;
    // Cleared before sending, so one mark gives one report, and the report is built from the
    // configuration as it stands at send time.
    due = false;
    fixed_string line;
    build_layout_report(DConfig::get(), line);
    commands.process_command(line.c_str(), false);
}

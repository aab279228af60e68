// descriptor_watch: the main loop's watch on one file descriptor.
#include "app/descriptor_watch.h"

#include "util/debug_log.h"

#include <wx/evtloop.h>

void descriptor_watch::watch(int descriptor, bool want_write) {
    // The same descriptor and mode again keeps the existing source instead of recreating it. Any
    // change drops the old source first.
    if (descriptor == watched && want_write == writing)
        return;
    stop();
    if (descriptor < 0)
        return;
    int flags = wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION;
    if (want_write)
        flags |= wxEVENT_SOURCE_OUTPUT;
    source.reset(wxEventLoopBase::AddSourceForFD(descriptor, this, flags));
    // If the toolkit cannot add a source, watched stays -1, so the next call with this descriptor
    // tries again.
    if (!source) {
        vorn_log_if(log_errors, "Error in vorn_mw - cannot watch descriptor %d.\n", descriptor);
        return;
    }
    watched = descriptor;
    writing = want_write;
}

void descriptor_watch::stop() {
    source.reset();
    watched = -1;
    writing = false;
}

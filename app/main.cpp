// Entry point of the kestrel program.
#include "app/vorn_app.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // Kestrel is a desktop program; without a display the toolkit would fail with a less helpful
    // message of its own.
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
        fprintf(stderr, "kestrel: no display found (DISPLAY is not set). Kestrel is a desktop "
                        "program: start it from a graphical desktop session.\n");
        return 1;
    }
    int code = wxEntry(argc, argv);
    return vorn_app::boot_failed() ? 1 : code;
}

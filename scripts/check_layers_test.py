#!/usr/bin/env python3
"""Tests of check_layers.py on a small made-up tree: each planted fault must be reported with its
file:line (or link), and the clean tree must pass, so a checker that stopped matching includes
could not pass the real tree silently. The clean tree holds the main window's header with the
files it is private to (its source, the program's start, a test and a benchmark) and a build tree
that includes it, none of which may be reported."""
import os
import subprocess
import sys
import tempfile

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

FLOORS = "floors\tutil|hud|net text|panels|app\n"
SOURCES = [
    ("core", "util", "lib_util", "util/base.cpp"),
    ("core", "hud", "lib_hud", "hud/bitmap.cpp"),
    ("shell", "hud", "lib_hud_wx", "hud/frame.cpp"),
    ("core", "net", "lib_net", "net/socket.cpp"),
    ("core", "text", "lib_text", "text/lines.cpp"),
    ("core", "panels", "lib_panel_map", "panels/map/map_model.cpp"),
    ("shell", "panels", "lib_panel_map_wx", "panels/map/vorn_map.cpp"),
    ("core", "app", "lib_app_core", "app/commands.cpp"),
]
CLEAN = {
    "util/base.h": "",
    "util/base.cpp": '#include "util/base.h"\n#include <vector>\n',
    "hud/bitmap.h": '#include "util/base.h"\n',
    "hud/bitmap.cpp": '#include "hud/bitmap.h"\n',
    "hud/frame.h": "#include <wx/window.h>\n",
    "hud/frame.cpp": '#include "hud/frame.h"\n#include "hud/bitmap.h"\n#include <wx/dc.h>\n',
    "hud/colour.h": "",
    "net/socket.cpp": '#include "hud/colour.h"\n#include "build_settings.h"\n',
    "text/lines.cpp": '#include "hud/bitmap.h"\n',
    "panels/map/map_model.h": '#include "text/lines.h"\n',
    "panels/map/map_model.cpp": '#include "panels/map/map_model.h"\n#include "net/socket.h"\n',
    "panels/map/vorn_map.cpp": '#include "panels/map/map_model.h"\n#include "hud/frame.h"\n',
    "app/commands.cpp": '#include "panels/map/map_model.h"\n',
    "app/commands.h": "",
    # The main window's header, and the files it is private to.
    "app/vorn_mw.h": '#include "app/commands.h"\n',
    "app/vorn_mw.cpp": '#include "app/vorn_mw.h"\n',
    "app/vorn_app.cpp": '#include "app/vorn_mw.h"\n',
    "tests/app/window_test.cpp": '#include "app/vorn_mw.h"\n',
    "bench/bench_window.cpp": '#include "app/vorn_mw.h"\n',
    # A build tree is passed over, whatever it holds.
    "build/CMakeCache.txt": "",
    "build/generated/made.cpp": '#include "app/vorn_mw.h"\n',
}
LINKS = {
    "lib_hud": ["lib_util", "Threads::Threads"],
    "lib_hud_wx": ["lib_hud", "-lwx_baseu-3.2"],
    "lib_panel_map": ["lib_net", "lib_text"],
    "lib_app_core": ["lib_panel_map"],
}

# (what is planted, files changed, links changed, the report line expected[, sources added])
FAULTS = [
    ("wx header in a core source", {"net/socket.cpp": "#include <wx/string.h>\n"}, {},
     "net/socket.cpp:3: includes <wx/string.h>, but lib_net is a wx-free core library"),
    ("wx header in a core library's own header", {"hud/bitmap.h": "#  include <wx/bitmap.h>\n"},
     {}, "hud/bitmap.h:2: includes <wx/bitmap.h>"),
    ("app header in util", {"util/base.cpp": '#include "app/commands.h"\n'}, {},
     'util/base.cpp:3: includes "app/commands.h" of the later layer app'),
    ("panel header in text", {"text/lines.cpp": '#include "panels/map/map_model.h"\n'},
     {}, 'text/lines.cpp:2: includes "panels/map/map_model.h" of the later layer panels'),
    ("sibling layer", {"text/lines.cpp": '#include "net/socket.h"\n'}, {},
     'text/lines.cpp:2: includes "net/socket.h" of the sibling layer net'),
    ("shell header in a core source", {"hud/bitmap.cpp": '#include "hud/frame.h"\n'}, {},
     'hud/bitmap.cpp:2: includes "hud/frame.h" of the wx shell lib_hud_wx'),
    ("header-only header of a later folder", {"hud/colour.h": '#include "app/commands.h"\n'}, {},
     'hud/colour.h:1: includes "app/commands.h" of the later layer app'),
    ("link to a later layer", {}, {"lib_util": ["lib_hud"]},
     "lib_util (util) links lib_hud: of the later layer hud"),
    ("core links a shell", {}, {"lib_net": ["lib_hud_wx"]},
     "lib_net (net) links lib_hud_wx: a wx-free core library links a wx shell"),
    # A panel's source kept in hud/: its includes are fine for its layer, but its path tells a
    # reader the wrong floor.
    ("source in another floor's folder", {"hud/compass.cpp": '#include "panels/map/map_model.h"\n'},
     {}, "hud/compass.cpp: lives in hud/, but lib_panel_map is in layer panels (panels/)",
     [("core", "panels", "lib_panel_map", "hud/compass.cpp")]),
    ("source outside every floor's folder", {"misc/helper.cpp": ""}, {},
     "misc/helper.cpp: lives in misc/, but lib_util is in layer util (util/)",
     [("core", "util", "lib_util", "misc/helper.cpp")]),
    # The main window's header reached from a collaborator, and from outside the layers.
    ("collaborator includes the main window", {"app/commands.cpp": '#include "app/vorn_mw.h"\n'},
     {}, 'app/commands.cpp:2: includes "app/vorn_mw.h", which only app/vorn_app.cpp, '
     'app/vorn_mw.cpp, tests/, bench/ may include'),
    ("fuzz target includes the main window", {"fuzz/fuzz_window.cpp": '#include "app/vorn_mw.h"\n'},
     {}, 'fuzz/fuzz_window.cpp:1: includes "app/vorn_mw.h", which only'),
]


def run(root, files, links, sources=()):
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write(text)
    manifest = os.path.join(root, "manifest.txt")
    with open(manifest, "w") as f:
        f.write(FLOORS)
        f.writelines("\t".join(entry) + "\n" for entry in [*SOURCES, *sources])
        f.writelines(f"links\t{lib}\t{'|'.join(names)}\n" for lib, names in links.items())
    result = subprocess.run([sys.executable, CHECKER, manifest, root], capture_output=True,
                            text=True)
    return result.returncode, result.stdout + result.stderr


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        code, output = run(root, CLEAN, LINKS)
        if code != 0:
            failures.append(f"clean tree: exit {code}\n{output}")
    for name, files, links, expected, *sources in FAULTS:
        with tempfile.TemporaryDirectory() as root:
            planted = dict(CLEAN)
            for path, text in files.items():
                planted[path] = planted.get(path, "") + text
            code, output = run(root, planted, {**LINKS, **links}, *sources)
            if code != 1 or expected not in output:
                failures.append(f"{name}: exit {code}, expected a line with\n  {expected}\n"
                                f"got:\n{output}")
    for failure in failures:
        print("FAIL", failure)
    print(f"check_layers_test: {len(FAULTS) + 1 - len(failures)} of {len(FAULTS) + 1} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks the installed program and its Debian package.

    check_install.py BUILD_DIR

BUILD_DIR is a built Release tree with Debian's build flags (the test command's benchmark tree).
Installs it into a temporary DESTDIR and checks the file list, the desktop entry
(desktop-file-validate), the AppStream metadata (appstreamcli validate --no-net), the manual page
(groff -man -ww -z: no warnings), the icons (PNGs of their stated sizes), and that the installed
program starts and opens its window under a private Xvfb from outside the build tree. Then
packages the tree the way scripts/package.sh does (its --tree mode), checks the package's
dependencies (dpkg-deb --info) and runs lintian with its informational tags shown, which must
report no error and no hardening tag. Prints what failed and exits 1 when anything did.
"""
import gzip
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

APP_ID = "net.mirevale.Kestrel"
PACKAGE_COMMAND = os.path.join(os.path.dirname(os.path.abspath(__file__)), "package.sh")
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
EXPECTED = sorted(
    ["usr/games/kestrel",
     "usr/share/applications/%s.desktop" % APP_ID,
     "usr/share/metainfo/%s.metainfo.xml" % APP_ID,
     "usr/share/man/man6/kestrel.6.gz",
     "usr/share/doc/kestrel/copyright",
     "usr/share/doc/kestrel/changelog.Debian.gz"]
    + ["usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, APP_ID) for s in ICON_SIZES])

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what, flush=True)
    return ok


def run(argv, **kw):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def program_starts(binary, work):
    """The installed program opens its main window on a private display."""
    display = None
    for n in range(150, 250):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            display = ":%d" % n
            break
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, DISPLAY=display, HOME=home)
    program = None
    try:
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X" + display[1:]):
                break
            time.sleep(0.05)
        program = subprocess.Popen([binary], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        deadline = time.time() + 30
        while time.time() < deadline:
            found = run(["xdotool", "search", "--onlyvisible", "--name", "^Mire Vale"], env=env)
            if found.returncode == 0 and found.stdout.strip():
                return os.path.isdir(os.path.join(home, ".MireVale"))
            if program.poll() is not None:
                return False
            time.sleep(0.2)
        return False
    finally:
        for p in (program, xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="kestrel-install-")
    try:
        dest = os.path.join(work, "dest")
        result = run(["cmake", "--install", build, "--prefix", "/usr"],
                     env=dict(os.environ, DESTDIR=dest))
        if not check(result.returncode == 0, "cmake --install: " + result.stderr):
            return 1
        installed = sorted(os.path.relpath(os.path.join(d, f), dest)
                           for d, _, files in os.walk(dest) for f in files)
        check(installed == EXPECTED, "installed files: %s" % installed)
        share = os.path.join(dest, "usr/share")

        desktop = run(["desktop-file-validate",
                       os.path.join(share, "applications", APP_ID + ".desktop")])
        check(desktop.returncode == 0 and not desktop.stdout.strip(),
              "desktop-file-validate: " + desktop.stdout + desktop.stderr)
        meta = run(["appstreamcli", "validate", "--no-net",
                    os.path.join(share, "metainfo", APP_ID + ".metainfo.xml")])
        check(meta.returncode == 0, "appstreamcli validate: " + meta.stdout + meta.stderr)

        with gzip.open(os.path.join(share, "man/man6/kestrel.6.gz"), "rb") as f:
            page = f.read()
        groff = subprocess.run(["groff", "-man", "-ww", "-z"], input=page,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        check(groff.returncode == 0 and not groff.stderr, "groff: " + groff.stderr.decode())
        for word in (b"\\-l", b"\\-n", b".MireVale", b"HOME", b"DISPLAY"):
            check(word in page, "the manual page does not mention %s" % word.decode())

        for size in ICON_SIZES:
            icon = os.path.join(share, "icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID))
            check(os.path.exists(icon) and png_size(icon) == (size, size),
                  "icon %d: %s" % (size, png_size(icon) if os.path.exists(icon) else "missing"))

        check(program_starts(os.path.join(dest, "usr/games/kestrel"), work),
              "the installed program did not open its window")

        packages = os.path.join(work, "packages")
        package = run(["bash", PACKAGE_COMMAND, "--tree", build, "--out", packages])
        debs = [os.path.join(packages, f) for f in os.listdir(packages) if f.endswith(".deb")] \
            if os.path.isdir(packages) else []
        if check(package.returncode == 0 and len(debs) == 1,
                 "package.sh: " + package.stdout + package.stderr):
            info = run(["dpkg-deb", "--info", debs[0]])
            depends = [l for l in info.stdout.splitlines() if l.strip().startswith("Depends:")]
            check(depends and "libwxgtk3.2" in depends[0] and "libssl3" in depends[0]
                  and "libportaudio2" in depends[0], "dependencies: %s" % depends)
            # Debian 12's lintian reports the hardening tags as information, shown on request.
            lint = run(["lintian", "--display-info", debs[0]])
            tags = lint.stdout.splitlines()
            errors = [l for l in tags if l.startswith("E:")]
            check(not errors, "lintian errors: %s" % errors)
            hardening = [l for l in tags if "hardening-" in l]
            check(not hardening, "lintian hardening tags: %s" % hardening)
            print(lint.stdout, end="")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("install check: %s" % ("failed" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

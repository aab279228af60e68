#!/usr/bin/env python3
"""A screenshot of one fixed session, for comparing two builds of the client pixel for pixel.

Usage: session_shot.py --client KESTREL --sim KESTREL_SIM --port PORT --out SHOT.png

Starts a private Xvfb, the simulator on PORT (the game port the client was built with) in its
autologin scenario with the game clock stopped at noon, and the client with a fresh HOME whose
toolkit settings stop the caret from blinking. Once the window has held still for a second it
takes the screenshot, well before the client's first ping (15 s after start) could change the
status bar, then ends all three. What still varies between runs is nothing the screen shows:
by day the stars are drawn in the sky's own colour, so their random places do not matter.

Two shots compare with ImageMagick: compare -metric AE before.png after.png null: (0 = same).
Exits 0 with the shot written, 1 when something did not start or the window never settled.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

from private_display import start_xvfb, stop_all, write_still_toolkit_settings  # noqa: E402

NOON = 720
# The window must look the same for this long before the shot is taken.
SETTLE_SECONDS = 1.0
# The client pings 15 s after it starts; the shot must come before the answer is shown.
DEADLINE_SECONDS = 12.0


def grab(display):
    """The screen as a PPM image (no time stamps, so equal pixels give equal bytes)."""
    return subprocess.run(["/usr/bin/import", "-display", display, "-window", "root", "ppm:-"],
                          capture_output=True, check=True).stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--client", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--port", required=True, type=int)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    args.client, args.sim = os.path.abspath(args.client), os.path.abspath(args.sim)

    work = tempfile.mkdtemp(prefix="kestrel-shot-")
    home = os.path.join(work, "home")
    write_still_toolkit_settings(home)
    processes = []
    try:
        xvfb, display = start_xvfb("session_shot")
        processes.append(xvfb)
        sim = subprocess.Popen(
            [args.sim, "--port", str(args.port), "--scenario", "autologin", "--minute", str(NOON),
             "--record", os.path.join(work, "record.txt")],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        processes.append(sim)
        if not sim.stdout.readline().startswith("listening"):
            sys.exit("session_shot: the simulator did not start")
        env = {"HOME": home, "DISPLAY": display, "PATH": os.environ.get("PATH", "/usr/bin"),
               "XDG_CONFIG_HOME": os.path.join(home, ".config"), "NO_AT_BRIDGE": "1",
               "LANG": "C.UTF-8"}
        started = time.monotonic()
        client = subprocess.Popen([args.client], env=env, cwd=home, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        processes.append(client)
        subprocess.run(["xdotool", "mousemove", "1279", "1023"], env=env, check=False)

        last, held_since = None, None
        while time.monotonic() - started < DEADLINE_SECONDS:
            time.sleep(0.2)
            if client.poll() is not None:
                sys.exit(f"session_shot: the client ended with {client.returncode}")
            # Nothing is compared until the character plays (the title names it).
            windows = subprocess.run(["xdotool", "search", "--name", "^Mire Vale - Player Tester$"],
                                     env=env, capture_output=True, text=True).stdout
            if not windows.strip():
                continue
            pixels = grab(display)
            if pixels != last:
                last, held_since = pixels, time.monotonic()
            elif time.monotonic() - held_since >= SETTLE_SECONDS:
                subprocess.run(["/usr/bin/convert", "ppm:-", "png:" + args.out], input=pixels,
                               check=True)
                print(f"session_shot: {args.out} after {time.monotonic() - started:.1f} s")
                return 0
        sys.exit("session_shot: the window did not hold still before the first ping")
    finally:
        stop_all(processes, work)


if __name__ == "__main__":
    sys.exit(main())

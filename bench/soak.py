#!/usr/bin/env python3
"""A long session at full speed: does anything grow without a bound?

Usage: soak.py [--tree build/bench] [--mb 2048] [--scrollback MIB] [--every 1.0]

Starts a private Xvfb, the tree's kestrel with a temporary HOME (it starts disconnected: nothing
listens on its built-in game port) and the tree's kestrel-sim in its flood scenario (coloured text
with every kind of tagged message among it: map, hp, group, sound, channel and pop-up text) on a
port it picks. Types "//scrollback MIB" first when asked (to reach the ceiling sooner than the
default of 1 GiB would), then "connect PORT". Every --every seconds it prints the client's
resident size, the largest file the client writes (under its HOME, and its debug log with the
".old" beside it) and how long a key typed then took to show in the input line (typed with
xdotool, seen by reading the line's pixels every 2 ms, then erased again), until the client has
been idle for three seconds after the flood. Ends with the baseline (after connecting), the peak
and the last resident size, the largest file seen, and the median and slowest key.
Run by hand; nothing here is a test.
"""
import argparse
import ctypes
import ctypes.util
import glob
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from private_display import start_xvfb, stop_all, write_still_toolkit_settings  # noqa: E402

IDLE_SECONDS = 3.0
# A key not shown within this long counts as not seen (and ends the key sampling).
KEY_TIMEOUT = 5.0
KEY_POLL = 0.002
# The erased line may differ a little from before (the caret's state): the wait is short.
ERASE_TIMEOUT = 1.0
# CPU ticks (10 ms) per second that still count as idle: the window's own timers.
IDLE_TICKS_PER_SECOND = 5


def rss_bytes(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def largest_file(roots, files, since):
    """The largest regular file under roots, or among files, changed after since: (size, path)."""
    best = (0, "")
    for path in files:
        try:
            st = os.lstat(path)
        except OSError:
            continue
        if st.st_mtime >= since and st.st_size > best[0]:
            best = (st.st_size, path)
    for root in roots:
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                try:
                    st = os.lstat(path)
                except OSError:
                    continue
                if st.st_mtime >= since and os.path.isfile(path) and st.st_size > best[0]:
                    best = (st.st_size, path)
    return best


class XImageStruct(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the pixels need.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


class Screen:
    """Reads a window's pixels through Xlib, a rectangle at a time."""

    def __init__(self, display, window):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImageStruct)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XDestroyImage.argtypes = [ctypes.POINTER(XImageStruct)]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            sys.exit("soak: cannot open the X display")
        self.window = window

    def grab(self, x, y, w, h):
        image = self.x.XGetImage(self.display, self.window, x, y, w, h, 0xFFFFFFFF, 2)
        if not image:
            return None
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * h)
        self.x.XDestroyImage(image)
        return data

    def close(self):
        self.x.XCloseDisplay(self.display)


def changed_box(before, after, width, height):
    """(x, y, w, h) of the pixels in which two grabs of a width x height area differ, or None."""
    stride = len(before) // height
    rows = [r for r in range(height)
            if before[r * stride:(r + 1) * stride] != after[r * stride:(r + 1) * stride]]
    if not rows:
        return None
    pixel = stride // width
    columns = [c for c in range(width)
               if any(before[r * stride + c * pixel:r * stride + (c + 1) * pixel] !=
                      after[r * stride + c * pixel:r * stride + (c + 1) * pixel]
                      for r in range(rows[0], rows[-1] + 1))]
    return (columns[0], rows[0], columns[-1] - columns[0] + 1, rows[-1] - rows[0] + 1)


def find_input_line(screen, env, glyph, height):
    """Where the input line's first glyph is drawn now that the panels have taken their places
    (the line moves down when they appear): the rows of the glyph's columns that a typed key
    changes and the scrolling text does not, one glyph high; None when not found."""
    x, _, w, h = glyph
    for _ in range(5):
        strips = []
        for _ in range(6):
            strips.append(screen.grab(x, 0, w, height))
            time.sleep(0.05)
        stride = len(strips[0]) // height

        def row(strip, r):
            return strip[r * stride:(r + 1) * stride]
        busy = {r for r in range(height) if any(row(s, r) != row(strips[0], r) for s in strips)}
        subprocess.run(["xdotool", "key", "--delay", "0", "x"], env=env, timeout=20)
        time.sleep(0.3)
        typed = screen.grab(x, 0, w, height)
        subprocess.run(["xdotool", "key", "--delay", "0", "BackSpace"], env=env, timeout=20)
        time.sleep(0.3)
        rows = {r for r in range(height) if r not in busy and row(typed, r) != row(strips[-1], r)}
        # A few rows between lines of text may change unseen by the quiet grabs; the line is
        # the band of changed rows one glyph high.
        top = next((r for r in sorted(rows) if all(r + i in rows for i in range(h))), None)
        if top is None:
            continue
        line = (x, top, w, h)
        if screen.grab(*line) == strips[-1][top * stride:(top + h) * stride]:
            return line
    return None


def key_latency(screen, env, line):
    """Types x, times until the input line shows it, erases it again. None when not seen."""
    before = screen.grab(*line)
    # Timed from before xdotool starts: its start-up counts too, so the figure is an upper bound.
    typed = time.time()
    subprocess.run(["xdotool", "key", "--delay", "0", "x"], env=env, timeout=20)
    seen = None
    while time.time() - typed < KEY_TIMEOUT:
        if screen.grab(*line) != before:
            seen = time.time() - typed
            break
        time.sleep(KEY_POLL)
    subprocess.run(["xdotool", "key", "--delay", "0", "BackSpace"], env=env, timeout=20)
    erased = time.time()
    while time.time() - erased < ERASE_TIMEOUT and screen.grab(*line) != before:
        time.sleep(KEY_POLL)
    return seen


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tree", default="build/bench")
    parser.add_argument("--mb", type=int, default=2048)
    parser.add_argument("--scrollback", type=int, default=0)
    parser.add_argument("--every", type=float, default=1.0)
    parser.add_argument("--debug-log", default="/tmp/kestrel-bench-debug.txt",
                        help="the debug log the tree was built with (KESTREL_DEBUG_LOG)")
    args = parser.parse_args()
    debug_log = args.debug_log
    client_path = os.path.abspath(os.path.join(args.tree, "kestrel"))
    sim_path = os.path.abspath(os.path.join(args.tree, "sim", "kestrel-sim"))

    work = tempfile.mkdtemp(prefix="kestrel-soak-")
    home = os.path.join(work, "home")
    # A caret that blinks would look like a key shown (or not yet erased) at random.
    write_still_toolkit_settings(home)
    started = time.time()
    processes = []
    try:
        xvfb, display = start_xvfb("soak")
        processes.append(xvfb)
        env = dict(os.environ, HOME=home, DISPLAY=display, XDG_CONFIG_HOME=home + "/.config",
                   NO_AT_BRIDGE="1", LANG="C.UTF-8")
        sim = subprocess.Popen([sim_path, "--port", "0", "--scenario", "flood", "--flood-mb",
                                str(args.mb)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
        processes.append(sim)
        line = sim.stdout.readline()
        if not line.startswith("listening"):
            sys.exit("soak: the simulator did not start")
        port = line.split()[-1]
        client = subprocess.Popen([client_path], env=env, cwd=home, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        processes.append(client)
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                "^Mire Vale$"], env=env, capture_output=True, text=True,
                               timeout=60).stdout.split()
        if not found:
            sys.exit("soak: the client's window did not show")
        subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], env=env, timeout=20)
        time.sleep(1.0)
        # The input line's first glyph: the pixels a typed key changes.
        geometry = subprocess.run(["xdotool", "getwindowgeometry", found[0]], env=env,
                                  capture_output=True, text=True, timeout=20).stdout
        width, height = (int(v) for v in geometry.split("Geometry:")[1].split()[0].split("x"))
        screen = Screen(display, int(found[0]))
        whole = screen.grab(0, 0, width, height)
        subprocess.run(["xdotool", "key", "--delay", "0", "x"], env=env, timeout=20)
        time.sleep(0.5)
        glyph = changed_box(whole, screen.grab(0, 0, width, height), width, height)
        subprocess.run(["xdotool", "key", "--delay", "0", "BackSpace"], env=env, timeout=20)
        time.sleep(0.5)
        if not glyph:
            sys.exit("soak: a typed key changed nothing on screen")
        latencies = []
        if args.scrollback:
            subprocess.run(["xdotool", "type", "--delay", "12", f"//scrollback {args.scrollback}"],
                           env=env, timeout=20)
            subprocess.run(["xdotool", "key", "Return"], env=env, timeout=20)
        subprocess.run(["xdotool", "type", "--delay", "12", f"connect {port}"], env=env,
                       timeout=20)
        subprocess.run(["xdotool", "key", "Return"], env=env, timeout=20)
        baseline = rss_bytes(client.pid)
        # A sent command stays in the line, selected, until a key replaces it.
        subprocess.run(["xdotool", "key", "--delay", "0", "x"], env=env, timeout=20)
        subprocess.run(["xdotool", "key", "--delay", "0", "BackSpace"], env=env, timeout=20)
        time.sleep(2.0)
        line = find_input_line(screen, env, glyph, height)
        if not line:
            print("soak: the input line was not found after connecting; no key latency",
                  flush=True)
        peak, last_ticks, idle_since, biggest = baseline, cpu_ticks(client.pid), None, (0, "")
        print("seconds  rss_MiB  largest_file_MiB  key_ms", flush=True)
        while client.poll() is None:
            time.sleep(args.every)
            # CPU over the pause only: the key below costs a repaint or two of its own.
            quiet = cpu_ticks(client.pid) - last_ticks <= IDLE_TICKS_PER_SECOND * args.every
            rss = rss_bytes(client.pid)
            peak = max(peak, rss)
            size, path = largest_file([home], glob.glob(debug_log + "*"), started)
            if size > biggest[0]:
                biggest = (size, path)
            latency = key_latency(screen, env, line) if line else None
            latencies.append(latency)
            shown = f"{latency * 1000:7.1f}" if latency is not None else "   none"
            print(f"{time.time() - started:7.1f}  {rss / 2**20:7.1f}  {size / 2**20:16.2f}  "
                  f"{shown}", flush=True)
            if quiet:
                idle_since = idle_since or time.time()
                if time.time() - idle_since >= IDLE_SECONDS:
                    break
            else:
                idle_since = None
            last_ticks = cpu_ticks(client.pid)
        print(f"soak: {args.mb} MB; resident size after connecting {baseline / 2**20:.1f} MiB, "
              f"peak {peak / 2**20:.1f} MiB, last {rss_bytes(client.pid) / 2**20:.1f} MiB; "
              f"largest file {biggest[0] / 2**20:.2f} MiB ({biggest[1] or 'none'})")
        seen = sorted(v for v in latencies if v is not None)
        if seen:
            print(f"soak: key shown after {seen[len(seen) // 2] * 1000:.1f} ms (median), "
                  f"{seen[-1] * 1000:.1f} ms at the slowest, of {len(latencies)} keys; "
                  f"{len(latencies) - len(seen)} not seen")
        screen.close()
        return 0
    finally:
        stop_all(processes, work)


if __name__ == "__main__":
    sys.exit(main())

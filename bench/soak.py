#!/usr/bin/env python3
"""A long session at full speed: does anything grow without a bound?

Usage: soak.py [--tree build/bench] [--mb 2048] [--scrollback MIB] [--every 1.0]

Starts a private Xvfb, the tree's kestrel with a temporary HOME (it starts disconnected: nothing
listens on its built-in game port) and the tree's kestrel-sim in its flood scenario (coloured text
with every kind of tagged message among it: map, hp, group, sound, channel and pop-up text) on a
port it picks. Types "//scrollback MIB" first when asked (to reach the ceiling sooner than the
default of 1 GiB would), then "connect PORT". Every --every seconds it prints the client's
resident size and the largest file the client writes (under its HOME, and its debug log with
the ".old" beside it), until the client has been idle for three seconds after the flood. Ends with the
baseline (after connecting), the peak and the last resident size, and the largest file seen.
Run by hand; nothing here is a test.
"""
import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from private_display import start_xvfb  # noqa: E402

IDLE_SECONDS = 3.0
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
    os.makedirs(home)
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
        if args.scrollback:
            subprocess.run(["xdotool", "type", "--delay", "12", f"//scrollback {args.scrollback}"],
                           env=env, timeout=20)
            subprocess.run(["xdotool", "key", "Return"], env=env, timeout=20)
        subprocess.run(["xdotool", "type", "--delay", "12", f"connect {port}"], env=env,
                       timeout=20)
        subprocess.run(["xdotool", "key", "Return"], env=env, timeout=20)
        baseline = rss_bytes(client.pid)
        peak, last_ticks, idle_since, biggest = baseline, cpu_ticks(client.pid), None, (0, "")
        print("seconds  rss_MiB  largest_file_MiB", flush=True)
        while client.poll() is None:
            time.sleep(args.every)
            rss = rss_bytes(client.pid)
            peak = max(peak, rss)
            size, path = largest_file([home], glob.glob(debug_log + "*"), started)
            if size > biggest[0]:
                biggest = (size, path)
            print(f"{time.time() - started:7.1f}  {rss / 2**20:7.1f}  {size / 2**20:8.2f}",
                  flush=True)
            ticks = cpu_ticks(client.pid)
            if ticks - last_ticks <= IDLE_TICKS_PER_SECOND * args.every:
                idle_since = idle_since or time.time()
                if time.time() - idle_since >= IDLE_SECONDS:
                    break
            else:
                idle_since = None
            last_ticks = ticks
        print(f"soak: {args.mb} MB; resident size after connecting {baseline / 2**20:.1f} MiB, "
              f"peak {peak / 2**20:.1f} MiB, last {rss_bytes(client.pid) / 2**20:.1f} MiB; "
              f"largest file {biggest[0] / 2**20:.2f} MiB ({biggest[1] or 'none'})")
        return 0
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.send_signal(signal.SIGKILL)
                process.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

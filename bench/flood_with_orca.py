#!/usr/bin/python3
"""The end-to-end flood beside the real screen reader: what Orca costs the client.

Runs build/bench/bench/e2e_flood twice in one go, with the same options:
  1. with no screen reader (no accessibility bus at all);
  2. inside a private desktop session with Orca running (tests/e2e/orca_session.py: session bus,
     accessibility bus and registry, a speech service that writes down what it is asked to say),
     with a listener that counts the command line's announcements (description changes) and
     how many came within any one tick.
and prints both runs' figures and the ratios: the client's CPU with Orca over without, the key
latency under the flood (target: within two ticks, 40 ms), and the most announcements within one
tick (target: one). A flood's CPU time is about half a second, measured in hundredths, and varies
from run to run by a fifth on its own: each side runs several floods (--rounds, default 5) and the
medians are compared.

    /usr/bin/python3 bench/flood_with_orca.py [--rounds 5] [--mb 20] [other e2e_flood options]

Needs the benchmark tree (scripts/test.sh builds it) and orca; no other Orca of the user may run.
"""
import os
import re
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from orca_session import OrcaSession  # noqa: E402

FLOOD = os.path.join(ROOT, "build", "bench", "bench", "e2e_flood")
TICK_SECONDS = 0.020
LISTENER = r'''
import signal, sys, time
import pyatspi
from gi.repository import GLib
times = []
def on_description(event):
    if event.any_data and event.source.name == "Command line":
        times.append(time.monotonic())
def stop(*_):
    pyatspi.Registry.stop()
    return GLib.SOURCE_REMOVE
pyatspi.Registry.registerEventListener(on_description,
                                       "object:property-change:accessible-description")
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, stop)
print("listening", flush=True)
pyatspi.Registry.start()
print(" ".join(f"{t:.4f}" for t in times), flush=True)
'''


def figures(output):
    """The numbers e2e_flood printed, by the start of their line."""
    found = {}
    for key, pattern in (("cpu", r"client CPU: [\d.]+ s, ([\d.]+) s/MB"),
                         ("both", r"client and Xvfb CPU: ([\d.]+) s/MB"),
                         ("rate", r"throughput until idle: ([\d.]+) MB/s"),
                         ("key", r"key typed halfway, on screen after: ([\d.]+) ms")):
        match = re.search(pattern, output)
        if match:
            found[key] = float(match.group(1))
    return found


def run_flood(args, env):
    result = subprocess.run([FLOOD, *args], env=env, capture_output=True, text=True,
                            timeout=900)
    sys.stdout.write(result.stdout)
    if result.returncode != 0:
        sys.stderr.write(result.stderr)
        sys.exit(f"flood_with_orca: e2e_flood failed ({result.returncode})")
    return figures(result.stdout)


def cpu_seconds(pid):
    """utime + stime of a process, all its threads, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def most_within_a_tick(times):
    most, start = 0, 0
    for end in range(len(times)):
        while times[end] - times[start] >= TICK_SECONDS:
            start += 1
        most = max(most, end - start + 1)
    return most


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def medians(runs):
    """The median of each figure over the runs that printed it."""
    keys = {key for run in runs for key in run}
    return {key: median([run[key] for run in runs if key in run]) for key in keys}


def main():
    args = sys.argv[1:]
    rounds = 5
    if "--rounds" in args:
        at = args.index("--rounds")
        rounds = max(1, int(args[at + 1]))
        del args[at:at + 2]
    if not os.path.exists(FLOOD):
        sys.exit(f"flood_with_orca: {FLOOD} is missing: build the benchmark tree first")
    plain_env = {k: v for k, v in os.environ.items()
                 if not k.startswith(("DBUS_", "AT_SPI"))}
    plain_env["NO_AT_BRIDGE"] = "1"
    plain_runs = []
    for n in range(rounds):
        print(f"== without a screen reader, flood {n + 1} of {rounds}", flush=True)
        plain_runs.append(run_flood(args, plain_env))
    plain = medians(plain_runs)

    # Orca as a player runs it: without its debug file.
    with OrcaSession("flood_with_orca", debug=False) as session:
        listener = session.launch("listener", ["/usr/bin/python3", "-c", LISTENER],
                                  stdout=subprocess.PIPE, text=True)
        if listener.stdout.readline().strip() != "listening":
            sys.exit("flood_with_orca: the listener did not start")
        env = dict(session.env)
        # e2e_flood runs its own display, and gives the client a HOME whose toolkit settings
        # stop the caret from blinking: the session's own folders must not hide them.
        for key in ("DISPLAY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            env.pop(key, None)
        since = session.mark()
        orca_before = cpu_seconds(session.orca.pid)
        orca_runs = []
        for n in range(rounds):
            print(f"== with Orca, flood {n + 1} of {rounds}", flush=True)
            orca_runs.append(run_flood(args, env))
        with_orca = medians(orca_runs)
        orca_cpu = (cpu_seconds(session.orca.pid) - orca_before) / rounds
        time.sleep(1.0)
        listener.send_signal(signal.SIGTERM)
        stamps = [float(t) for t in listener.communicate(timeout=30)[0].split()]
        spoken = len(session.speech("orca", since))

    print(f"== side by side, medians of {rounds} floods each", flush=True)
    for name, runs in (("without", plain_runs), ("with Orca", orca_runs)):
        print(f"client CPU {name}, each flood: " +
              " ".join(f"{run['cpu']:.4f}" for run in runs if "cpu" in run) + " s/MB")
    if "cpu" in plain and "cpu" in with_orca and plain["cpu"] > 0:
        print(f"client CPU: {plain['cpu']:.4f} s/MB without, {with_orca['cpu']:.4f} s/MB with "
              f"Orca: {with_orca['cpu'] / plain['cpu']:.2f}x (target at most 1.3x)")
    if "both" in plain and "both" in with_orca and plain["both"] > 0:
        print(f"client and Xvfb CPU: {with_orca['both'] / plain['both']:.2f}x")
    for name, runs in (("without", plain_runs), ("with Orca", orca_runs)):
        keys = [run["key"] for run in runs if "key" in run]
        if keys:
            print(f"key under the flood, {name}: median {median(keys):.1f} ms, at most "
                  f"{max(keys):.1f} ms (target within two ticks, "
                  f"{2 * TICK_SECONDS * 1000:.0f} ms)")
    print(f"announcements: {len(stamps)}, at most {most_within_a_tick(stamps)} within one tick; "
          f"Orca spoke {spoken} messages and used {orca_cpu:.2f} s of CPU a flood")


if __name__ == "__main__":
    main()

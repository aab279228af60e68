"""A private X server for the scripts, tests and benchmarks that drive the real client."""
import os
import shutil
import signal
import subprocess
import sys


def start_xvfb(who, size="1280x1024x24"):
    """Starts Xvfb on a free display number; returns the process and ":N". who names the caller
    in the message it exits with when the server does not start."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        sys.exit(f"{who}: Xvfb did not start")
    return xvfb, ":" + number


def write_still_toolkit_settings(home):
    """Toolkit settings under HOME that keep the window still: no blinking caret, no animations
    (so a screenshot or a key's timing sees only what the program drew)."""
    os.makedirs(os.path.join(home, ".config", "gtk-3.0"), exist_ok=True)
    with open(os.path.join(home, ".config", "gtk-3.0", "settings.ini"), "w") as f:
        f.write("[Settings]\ngtk-cursor-blink = false\ngtk-enable-animations = false\n")


def stop_all(processes, work):
    """Kills the processes still running, newest first, and removes the work folder."""
    for process in reversed(processes):
        if process.poll() is None:
            process.send_signal(signal.SIGKILL)
            process.wait()
    shutil.rmtree(work, ignore_errors=True)

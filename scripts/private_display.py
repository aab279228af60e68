"""A private X server for the scripts, tests and benchmarks that drive the real client."""
import os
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

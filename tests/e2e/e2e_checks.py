"""What the Python end-to-end tests share: a check that is printed and remembered, the
simulator's record of what the client sent, a bounded wait, and what Orca said."""
import time

# Every check that failed, in order; a test's exit status is whether this stayed empty.
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def recorded(path):
    """The simulator's record so far ("" before its first line)."""
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def wait_until(predicate, seconds=20.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def orca_said(session, since):
    """Orca's messages after the mark since, stripped."""
    return [u.text.strip() for u in session.speech("orca", since)]

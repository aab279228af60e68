#!/usr/bin/python3
"""Playing by ear with the real screen reader: Orca, keyboard only, against the simulator.

A private desktop (tests/e2e/orca_session.py: Xvfb, openbox, the accessibility buses, a
speech-dispatcher that writes down what each client says, and Orca with the laptop layout) runs
the client, and only xdotool drives it. It checks what a blind player hears:
  - the focus is announced as the command line;
  - the password typed while the server hides input is not echoed, and typing is echoed again
    once the server shows input again (a row that guards what worked before);
  - lines the game sends while the command line has the focus are spoken by Orca, each once;
  - a channel's line is spoken after its name, and the channel's tab, made after start-up, is
    reached by Orca's object navigation from the window;
  - the scrollback's search field is said as it takes the keyboard, the count of matches as a
    query is typed, and the command line again after Escape;
  - Orca's flat review reads a line of game text;
  - with the client's own speech on, Orca's key echo cuts into the client's line at once (the
    delay is printed), and no game line is spoken by both.

    /usr/bin/python3 orca_play_test.py --client KESTREL --sim KESTREL_SIM --port GAME_PORT

Needs orca, openbox, speech-dispatcher, Xvfb and xdotool; no other Orca of the same user may run
meanwhile (ctest gives the test a lock of its own).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from e2e_checks import check, failures, orca_said, recorded, wait_until  # noqa: E402
from orca_session import OrcaSession  # noqa: E402

# How long one line of the client's own voice takes to say: long enough that a key typed during
# it either cuts in or plainly waits.
CLIENT_LINE_SECONDS = 10.0
# Within this, a line the game sends must have been spoken.
SPOKEN_WITHIN = 10.0
# Speech has settled once nothing was said for this long.
QUIET_SECONDS = 1.0
ROOM_TEXT = "Worn cobbles ring a moss-covered well"
PASSWORD = "zqxjv"

def x_focus(session):
    """The name of the window that has the keyboard, as the X server sees it."""
    found = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], env=session.env,
                           capture_output=True, text=True, timeout=20)
    return repr(found.stdout.strip() or found.stderr.strip())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--client", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--port", required=True, type=int)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="kestrel-orca-")
    home = os.path.join(work, "home")
    # The character shows the channel window, so channels get tabs of their own.
    os.makedirs(os.path.join(home, ".MireVale", "char_configs"))
    with open(os.path.join(home, ".MireVale", "char_configs", "Tester.cfg"), "w") as f:
        f.write("<single_config><name>Tester</name>"
                "<channel_window_enable>1</channel_window_enable></single_config>\n")
    record = os.path.join(work, "record.txt")
    sim = None
    try:
        with OrcaSession("orca_play_test", clients={"kestrel": "*:kestrel:*"},
                         seconds_per_message={"kestrel": CLIENT_LINE_SECONDS}) as session:
            sim = subprocess.Popen([args.sim, "--port", str(args.port), "--scenario", "play",
                                    "--record", record, "--minute", "720"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            if not sim.stdout.readline().startswith("listening"):
                check(False, "the simulator started")
                return 1
            since = session.mark()
            session.launch("kestrel", [args.client], env={"HOME": home}, cwd=home)

            # The focus: the command line, by its own name, and no panel after it.
            focus = session.wait_for_speech(re.compile(r"\bCommand line\b"), since=since)
            if not check(focus is not None, "the focus is announced as the command line: " +
                         repr(orca_said(session, since))):
                print("orca_play_test: the window system's focus: " + x_focus(session))
            session.quiet(QUIET_SECONDS)
            heard = orca_said(session, since)
            check(not any(re.match(r"^Map\b", text) for text in heard),
                  f"no panel reports the focus: {heard!r}")

            # The name, then the password the server hides: not one of its letters is echoed.
            check(wait_until(lambda: "_Kestrel" in recorded(record)), "the client connected")
            session.type("Tester")
            session.key("Return")
            check(wait_until(lambda: "Tester" in recorded(record)), "the simulator got the name")
            session.wait_for_speech(re.compile("Password"), since=since, timeout=SPOKEN_WITHIN)
            session.quiet(QUIET_SECONDS)
            since = session.mark()
            session.type(PASSWORD)
            session.quiet(QUIET_SECONDS)
            echoed = [t for t in orca_said(session, since) if re.search(rf"\b[{PASSWORD}]\b", t)]
            check(not echoed, f"no character of the password is echoed: {echoed!r}")
            session.key("Return")
            check(wait_until(lambda: PASSWORD in recorded(record)),
                  "the simulator got the password")
            # Logged in: the room comes, and is spoken once.
            room = session.wait_for_speech(re.compile("moss-covered well"), since=since,
                                           timeout=SPOKEN_WITHIN)
            check(room is not None, "the room after logging in is spoken")
            session.quiet(QUIET_SECONDS)

            # Typing is echoed again (as before: this row guards it).
            since = session.mark()
            session.type("xw")
            session.quiet(QUIET_SECONDS)
            heard = [t for t in orca_said(session, since) if len(t) == 1]
            check(heard == ["x", "w"],
                  f"(guards earlier behaviour) typing is echoed again after the password: {heard!r}")
            session.key("BackSpace", "BackSpace")
            session.quiet(QUIET_SECONDS)

            # Two lines the game sends while the command line keeps the focus: each spoken once.
            for command, line in (("look", ROOM_TEXT), ("score", "Tester the Wanderer")):
                since = session.mark()
                session.type(command)
                session.key("Return")
                sent = time.time()
                spoken = session.wait_for_speech(re.compile(re.escape(line)), since=since,
                                                 timeout=SPOKEN_WITHIN)
                check(spoken is not None and spoken.when - sent < SPOKEN_WITHIN,
                      f"{command}: {line!r} is spoken within {SPOKEN_WITHIN:.0f} s")
                session.quiet(QUIET_SECONDS)
                times = sum(t.count(line) for t in orca_said(session, since))
                check(times == 1, f"{command}: spoken once ({times} times)")

            # A channel's line, after its name; its tab was made after start-up.
            since = session.mark()
            session.type("chat anyone for the well?")
            session.key("Return")
            chat = session.wait_for_speech(re.compile(r"chat.*anyone for the well\?"),
                                           since=since, timeout=SPOKEN_WITHIN)
            check(chat is not None, "the channel's line is spoken: " +
                  repr(orca_said(session, since)))
            session.quiet(QUIET_SECONDS)

            # The scrollback's search field (Ctrl+F): said as it takes the keyboard, then the
            # count of matches as the query is typed; Escape gives the keyboard back.
            def said_after(act, pattern, what):
                since = session.mark()
                act()
                heard = session.wait_for_speech(re.compile(pattern), since=since,
                                                timeout=SPOKEN_WITHIN)
                check(heard is not None, f"{what}: {orca_said(session, since)!r}")

            said_after(lambda: session.key("ctrl+f"), r"Search the Scrollback",
                       "the search field is said as it appears")
            said_after(lambda: session.type("cobbles"), r"Match \d+ of \d+",
                       "the count of matches is said")
            said_after(lambda: session.key("Escape"), r"\bCommand line\b",
                       "Escape gives the keyboard back to the command line")
            session.quiet(QUIET_SECONDS)

            def orca_key(*keys):
                session.xdotool("keydown", "Caps_Lock", "key", *keys, "keyup", "Caps_Lock")
                session.quiet(0.5)

            # Flat review (Caps Lock is the Orca key of the laptop layout): a line at a time
            # upwards from the command line (Orca+U), the game's text is read.
            game_words = re.compile(r"<142hp|cobbles|Tester the Wanderer|anyone for the well")
            since = session.mark()
            for _ in range(8):
                orca_key("u")
                if any(game_words.search(t) for t in orca_said(session, since)):
                    break
            reviewed = orca_said(session, since)
            check(any(game_words.search(t) for t in reviewed),
                  f"flat review reads a line of game text: {reviewed!r}")

            # From the top of the window (Orca+Ctrl+U) downwards (Orca+O), the row of channel
            # tabs names chat, whose tab was made after start-up.
            since = session.mark()
            orca_key("ctrl+u")
            tab_row = re.compile(r"\bchat\b(?!.*Tester:)")
            for _ in range(12):
                if any(tab_row.search(t) for t in orca_said(session, since)):
                    break
                orca_key("o")
            said = orca_said(session, since)
            check(any(tab_row.search(t) for t in said),
                  f"flat review reaches the chat tab made after start-up: {said!r}")
            session.key("Escape")
            session.quiet(QUIET_SECONDS)

            # The client's own voice: Orca's echo cuts into its line, and game lines are said by
            # one voice only.
            since = session.mark()
            session.type("//speech on")
            session.key("Return")
            line = session.wait_for_speech("Speech is on.", client="kestrel", since=since,
                                           timeout=SPOKEN_WITHIN)
            if check(line is not None, "the client's voice says it is on"):
                pressed = time.time()
                session.key("q")
                echo = session.wait_for_speech(re.compile(r"^q\b"), since=since, timeout=5.0)
                if check(echo is not None, "Orca echoes a key typed during the client's line"):
                    delay = echo.when - pressed
                    print(f"key echo during the client's line: {delay * 1000:.0f} ms after "
                          "the key", flush=True)
                    check(echo.when < line.when + CLIENT_LINE_SECONDS,
                          "the echo starts before the client's line ended")
                session.key("BackSpace")
                session.quiet(QUIET_SECONDS)
            since = session.mark()
            session.type("look")
            session.key("Return")
            by_client = session.wait_for_speech(re.compile("The Village Square"),
                                                client="kestrel", since=since,
                                                timeout=SPOKEN_WITHIN + CLIENT_LINE_SECONDS)
            check(by_client is not None, "(guards earlier behaviour) with speech on the client speaks "
                  "the game")
            session.quiet(QUIET_SECONDS)
            both = [t for t in orca_said(session, since) if "Village Square" in t]
            check(not both, f"no game line is spoken by both: {both!r}")
            if failures:
                print(session.describe(), flush=True)
    finally:
        if sim is not None and sim.poll() is None:
            sim.terminate()
            sim.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)
    print("orca_play_test: " + ("all passed" if not failures else f"{len(failures)} failed"))
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())

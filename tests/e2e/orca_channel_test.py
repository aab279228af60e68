#!/usr/bin/python3
"""A silent channel by ear with the real screen reader: Orca, keyboard only, against the simulator.

The private desktop of tests/e2e/orca_session.py (Xvfb, openbox, the accessibility buses, a
speech-dispatcher that writes down what each client says, Orca) runs the client logged in as
Tester. With "//speech channel ooc silent", a line on ooc is shown and never announced, while the
line on auction sent with it is (as before: that row guards it).

    /usr/bin/python3 orca_channel_test.py --client KESTREL --sim KESTREL_SIM --port GAME_PORT
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from e2e_checks import check, failures, orca_said  # noqa: E402
from orca_session import OrcaSession  # noqa: E402

SPOKEN_WITHIN = 10.0
QUIET_SECONDS = 1.0

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--client", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--port", required=True, type=int)
    args = parser.parse_args()
    home = os.path.join(tempfile.mkdtemp(prefix="kestrel-orca-channel-"), "home")
    os.makedirs(home)
    sim = None
    try:
        with OrcaSession("orca_channel_test", clients={"kestrel": "*:kestrel:*"}) as session:
            sim = subprocess.Popen([args.sim, "--port", str(args.port), "--scenario", "autologin",
                                    "--name", "Tester", "--minute", "720"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            if not sim.stdout.readline().startswith("listening"):
                check(False, "the simulator started")
                return 1
            since = session.mark()
            session.launch("kestrel", [args.client], env={"HOME": home}, cwd=home)
            check(session.wait_for_speech(re.compile(r"\bCommand line\b"), since=since)
                  is not None, "the focus is announced as the command line")
            session.wait_for_speech(re.compile("moss-covered well"), since=since,
                                    timeout=SPOKEN_WITHIN)
            session.quiet(QUIET_SECONDS)

            session.type("//speech channel ooc silent")
            session.key("Return")
            session.quiet(QUIET_SECONDS)
            since = session.mark()
            session.type("channels ooc:34 auction:31")
            session.key("Return")
            auction = session.wait_for_speech(re.compile(r"\[auction\] test line"), since=since,
                                              timeout=SPOKEN_WITHIN)
            check(auction is not None, "(guards earlier behaviour) the auction line is announced: "
                  + repr(orca_said(session, since)))
            session.quiet(QUIET_SECONDS)
            said = orca_said(session, since)
            check(not any("[ooc]" in t for t in said),
                  f"the silent channel's line is not announced: {said!r}")
            if failures:
                print(session.describe(), flush=True)
    finally:
        if sim is not None and sim.poll() is None:
            sim.terminate()
            sim.wait(timeout=10)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

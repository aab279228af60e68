#!/usr/bin/python3
"""The screen reader session (tests/e2e/orca_session.py) against the stand-in window: what Orca
speaks and what it keeps quiet, for the kinds of event the client can send. The same checks run
with the command line as a GtkEntry and as a GtkTextView (the client's input line).

    /usr/bin/python3 tests/e2e/orca/standin_test.py [-v]

Needs orca, openbox, speech-dispatcher, Xvfb, xdotool and python3-gi; no other Orca of the same
user may run meanwhile.
"""
import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from orca_session import OrcaSession  # noqa: E402

import speechd  # noqa: E402  (python3-speechd, which orca depends on)

STANDIN = os.path.join(HERE, "standin.py")
# Nothing more is said once nothing was for this long.
QUIET_SECONDS = 0.8
# How long a line of the game's own voice takes to say.
GAME_LINE_SECONDS = 1.5


class StandinUnderOrca:
    """The checks of either widget; each subclass names the widget of the command line. One
    session and one stand-in serve every check of a class; each check leaves the command line
    empty and shown."""

    textview = False

    @classmethod
    def setUpClass(cls):
        cls.session = OrcaSession("standin_test", clients={"game": "*:kestrel:*"},
                                  seconds_per_message={"game": GAME_LINE_SECONDS})
        cls.session.__enter__()
        cls.addClassCleanup(cls.session.stop)
        argv = ["/usr/bin/python3", STANDIN] + (["--textview"] if cls.textview else [])
        cls.standin = cls.session.launch("standin", argv, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, text=True)
        cls.focus = cls.session.wait_for_speech(re.compile(r"\bCommand line\b"))
        cls.session.quiet(QUIET_SECONDS)

    def command(self, line):
        """Sends one command to the stand-in; the time.time() just after its event went out."""
        self.standin.stdin.write(line + "\n")
        self.standin.stdin.flush()
        answer = self.standin.stdout.readline().split()
        self.assertEqual(answer[:1], ["done"], f"the stand-in did not do {line!r}")
        return float(answer[1])

    def heard(self, since):
        """Orca's messages after since, once it has been quiet for a while."""
        self.assertTrue(self.session.quiet(QUIET_SECONDS), self.session.describe())
        return [u.text.strip() for u in self.session.speech("orca", since)]

    def test_the_focus_is_announced_as_the_command_line(self):
        self.assertIsNotNone(self.focus, self.session.describe())
        self.assertTrue(self.focus.text.startswith("Command line"), self.focus)

    def test_a_description_of_the_command_line_is_spoken_and_terminal_text_is_not(self):
        # Orca 43 presents inserted text only in the object with the focus (or its parent); the
        # terminal's text script is not even asked while the focus is elsewhere.
        since = self.session.mark()
        self.command("insert A rat squeaks in the corner.")
        sent = self.command("describe The goblin hits you.")
        spoken = self.session.wait_for_speech("The goblin hits you.", since=since)
        self.assertIsNotNone(spoken, self.session.describe())
        self.assertLess(spoken.when - sent, 2.0)
        # The same line again is spoken again; an emptied description is not spoken, so the
        # description can be cleared after each line.
        self.command("describe The goblin hits you.")
        self.command("describe ")
        self.assertEqual(self.heard(since), ["The goblin hits you."] * 2)

    def test_keys_pressed_in_the_command_line_are_echoed_unless_it_takes_a_password(self):
        since = self.session.mark()
        self.session.type("ab")
        self.assertEqual(self.heard(since), ["a", "b"])

        self.command("password on")
        since = self.session.mark()
        self.session.type("xy")
        heard = self.heard(since)
        self.command("password off")
        self.assertFalse([text for text in heard if re.search(r"\b[xy]\b", text)], heard)

        # Echo is back (so the silence was the password's), and Return hands the line over.
        since = self.session.mark()
        self.session.type("z")
        self.session.key("Return")
        self.assertEqual(self.heard(since), ["z", "return", "You typed: abxyz"])


class EntryCommandLine(StandinUnderOrca, unittest.TestCase):
    textview = False

    def test_orca_cuts_in_on_game_speech_at_text_priority_and_waits_behind_message(self):
        # The game's own voice on the same speech service: a line at priority "text" gives way
        # to Orca's key echo at once, and is dropped; one at "message" is finished first.
        game = speechd.SSIPClient("kestrel", component="game",
                                  address=self.session.env["SPEECHD_ADDRESS"])
        self.addCleanup(game.close)
        for priority, cut in ((speechd.Priority.TEXT, True), (speechd.Priority.MESSAGE, False)):
            with self.subTest(priority=priority):
                game.set_priority(priority)
                since = self.session.mark()
                game.speak(f"A line of game text at {priority}.")
                self.assertIsNotNone(self.session.wait_for_speech(
                    re.compile("game text"), client="game", since=since), self.session.describe())
                self.session.key("q")
                echo = self.session.wait_for_speech(re.compile(r"^q\b"), since=since)
                self.session.key("BackSpace")
                self.session.quiet(QUIET_SECONDS)
                self.assertIsNotNone(echo, self.session.describe())
                line = self.session.speech("game", since)[0]
                self.assertEqual(line.ended, not cut, self.session.describe())
                self.assertEqual(echo.when < line.when + GAME_LINE_SECONDS, cut,
                                 self.session.describe())


class TextViewCommandLine(StandinUnderOrca, unittest.TestCase):
    textview = True


if __name__ == "__main__":
    unittest.main()

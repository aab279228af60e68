#!/usr/bin/python3
"""The running client as a screen reader sees it, read through the AT-SPI client library.

Usage (inside a private session bus, which starts its own accessibility bus on demand):
    dbus-run-session -- /usr/bin/python3 accessibility_test.py --client KESTREL --sim SIM --port P

Starts a private Xvfb, the simulator on PORT in its autologin scenario and the client, then:
the main pane is a terminal named "Game text" whose text holds the room after "look", and the
"look" answer arrives as a text-inserted event; the status display's description carries the
health numbers and follows a change of mana; the hint button "Who" is found by name and its
click action makes the simulator receive "who"; a click of the mouse at the reported extents of
the "Read notice" button makes it receive "read notice"; every push button has a name; no panel takes the
keyboard focus from the input line. Exits 0 when every check passed.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from private_display import start_xvfb, stop_all  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_checks import check, failures  # noqa: E402

# Every wait is bounded; the client plays within a few seconds on a loaded machine.
WAIT_SECONDS = 30.0
ROOM_TEXT = "Worn cobbles ring a moss-covered well"

def pump():
    """Lets the accessibility library deliver the events it has read."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(predicate, seconds=WAIT_SECONDS):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        try:
            value = predicate()
        except Exception:  # an object may go away while it is read
            value = None
        if value:
            return value
        time.sleep(0.1)
    return None


def walk(node, depth=0):
    """Every object below node (node first), depth first."""
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def find(root, role, name=None):
    for node in walk(root):
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
    return None


def client_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def recorded(path):
    try:
        with open(path, encoding="latin-1") as f:
            return [line.rstrip("\n") for line in f]
    except FileNotFoundError:
        return []


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--client", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--port", required=True, type=int)
    args = parser.parse_args()
    args.client, args.sim = os.path.abspath(args.client), os.path.abspath(args.sim)

    work = tempfile.mkdtemp(prefix="kestrel-a11y-")
    home = os.path.join(work, "home")
    # The character shows the channel window, so channels get tabs of their own.
    os.makedirs(os.path.join(home, ".MireVale", "char_configs"))
    with open(os.path.join(home, ".MireVale", "char_configs", "Tester.cfg"), "w") as f:
        f.write("<single_config><name>Tester</name>"
                "<channel_window_enable>1</channel_window_enable></single_config>\n")
    record = os.path.join(work, "record.txt")
    processes = []
    try:
        xvfb, display = start_xvfb("accessibility_test")
        processes.append(xvfb)
        sim = subprocess.Popen([args.sim, "--port", str(args.port), "--scenario", "autologin",
                                "--record", record],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        processes.append(sim)
        if not sim.stdout.readline().startswith("listening"):
            sys.exit("accessibility_test: the simulator did not start")
        env = dict(os.environ, HOME=home, DISPLAY=display, XDG_CONFIG_HOME=home + "/.config",
                   LANG="C.UTF-8")
        env.pop("NO_AT_BRIDGE", None)
        client = subprocess.Popen([args.client], env=env, cwd=home, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        processes.append(client)
        xenv = dict(os.environ, DISPLAY=display)

        def xdotool(*words):
            subprocess.run(["xdotool", *words], env=xenv, check=False, timeout=20,
                           stdout=subprocess.DEVNULL)

        app = wait_for(lambda: client_application(client.pid))
        if not check(app is not None, "the client is on the accessibility bus"):
            return 1
        pane = wait_for(lambda: find(app, "terminal", "Game text"))
        if not check(pane is not None, 'a terminal named "Game text"'):
            return 1
        text = pane.queryText()
        check(wait_for(lambda: ROOM_TEXT in text.getText(0, text.characterCount)),
              "the main pane's text holds the room after logging in")

        # The answer to "look" arrives as a text-inserted event of the pane.
        inserted = []

        def on_insert(event):
            if event.source == pane:
                inserted.append(str(event.any_data))

        pyatspi.Registry.registerEventListener(on_insert, "object:text-changed:insert")
        before = text.characterCount
        windows = subprocess.run(["xdotool", "search", "--name", "^Mire Vale - Player Tester$"],
                                 env=xenv, capture_output=True, text=True).stdout.split()
        check(bool(windows), "the main window plays as Tester")
        if windows:
            xdotool("windowfocus", "--sync", windows[0])
        xdotool("type", "--delay", "12", "look")
        xdotool("key", "Return")
        check(wait_for(lambda: recorded(record).count("look") >= 1), "the simulator got look")
        check(wait_for(lambda: ROOM_TEXT in text.getText(before, text.characterCount)),
              "the room is in the pane's text again after look")
        check(wait_for(lambda: any(ROOM_TEXT in piece for piece in inserted)),
              "the room came as a text-inserted event")
        # A request for everything is answered in bounded pieces that still join up.
        whole = text.getText(0, -1)
        check(0 < len(whole) <= text.characterCount, "a request for all the text is answered")

        # Review by place: the last line with text on screen lies inside the pane, and the
        # character at its centre belongs to it.
        area = pane.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        offset = text.characterCount - 1
        line, start, end = "", 0, 0
        while offset >= 0 and not line.strip():
            line, start, end = text.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_LINE_START)
            offset = start - 1
        x, y, w, h = text.getRangeExtents(start, end, pyatspi.DESKTOP_COORDS)
        check(w > 0 and h > 0 and x >= area.x and y >= area.y and
              x + w <= area.x + area.width and y + h <= area.y + area.height,
              f"the line {line.strip()!r} lies inside the pane ({x}, {y}, {w}, {h} in {area})")
        at = text.getOffsetAtPoint(x + w // 2, y + h // 2, pyatspi.DESKTOP_COORDS)
        check(start <= at < end, f"the offset at the line's centre ({at}) is in [{start}, {end})")

        # The status display says its values in words, and follows them.
        status = find(app, "panel", "Status")
        check(status is not None, 'a panel named "Status"')
        if status is not None:
            check(wait_for(lambda: "142 of 150" in status.description and
                           "mana 88 of 120" in status.description),
                  "the status description holds health and mana: " + repr(status.description))
            xdotool("type", "--delay", "12", "recall")
            xdotool("key", "Return")
            check(wait_for(lambda: "mana 78 of 120" in status.description),
                  "the status description follows the mana spent: " + repr(status.description))

        # Buttons: named, and pressed by their action or by a click at their place.
        buttons = [n for n in walk(app) if n.getRoleName() == "push button"]
        check(len(buttons) > 20, f"the window's buttons are push buttons ({len(buttons)})")
        unnamed = [b for b in buttons if not b.name]
        check(not unnamed, f"every push button has a name ({len(unnamed)} without)")
        who = find(app, "push button", "Who")
        if check(who is not None, 'a push button named "Who"'):
            action = who.queryAction()
            check(action.nActions == 1 and action.getName(0) == "click",
                  "the button's one action is click")
            action.doAction(0)
            check(wait_for(lambda: "who" in recorded(record)),
                  "its click makes the simulator receive who")
        notice = find(app, "push button", "Read notice")
        if check(notice is not None, 'a push button named "Read notice"'):
            box = notice.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            check(box.x >= 0 and box.y >= 0 and box.width > 1 and box.height > 1,
                  f"the button reports its place on screen ({box})")
            xdotool("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                    "click", "1")
            check(wait_for(lambda: "read notice" in recorded(record)),
                  "a mouse click at the reported place presses that button")

        # A channel's tab made after start-up is announced as it appears, inside one page tab
        # list.
        appeared = []

        def on_child_added(event):
            child = event.any_data
            try:
                appeared.append((event.source.getRoleName(), child.getRoleName(), child.name))
            except Exception:  # an object gone before it was read
                pass

        pyatspi.Registry.registerEventListener(on_child_added, "object:children-changed:add")
        xdotool("type", "--delay", "12", "chat is anyone at the well?")
        xdotool("key", "Return")
        check(wait_for(lambda: ("page tab list", "page tab", "chat") in appeared),
              f"the new chat tab is announced in the page tab list: {appeared!r}")
        tabs = find(app, "page tab list", "Channels")
        if check(tabs is not None, 'the tabs are in a page tab list named "Channels"'):
            names = [tabs.getChildAtIndex(i).name for i in range(tabs.childCount)]
            check("chat" in names, f"the chat tab is one of the list's children: {names!r}")
            chat_tab = find(tabs, "page tab", "chat")
            check(chat_tab is not None and chat_tab.parent == tabs and
                  chat_tab.getIndexInParent() == names.index("chat"),
                  "the tab names the list as its parent, at its index")

        # Ctrl+F gives the keyboard to the search field, a text field of its own name; what a
        # query finds is announced through it (the count, and the line while Kestrel's own voice
        # is off), and Escape gives the keyboard back to the command line.
        described = []

        def on_description(event):
            try:
                described.append((event.source.name, str(event.any_data)))
            except Exception:
                pass

        pyatspi.Registry.registerEventListener(on_description,
                                               "object:property-change:accessible-description")
        xdotool("key", "ctrl+f")
        field = wait_for(lambda: find(app, "text", "Search the Scrollback"))
        if check(field is not None, 'a text field named "Search the Scrollback"'):
            check(wait_for(lambda: field.getState().contains(pyatspi.STATE_FOCUSED)),
                  "the search field has the keyboard")
            xdotool("type", "--delay", "12", "moss-covered")
            check(wait_for(lambda: any(name == "Search the Scrollback" and
                                       said.startswith("Match 1 of ") and ROOM_TEXT in said
                                       for name, said in described)),
                  f"the match is announced through the search field: {described!r}")
            xdotool("key", "Escape")
            command_line = find(app, "text", "Command line")
            check(command_line is not None and
                  wait_for(lambda: command_line.getState().contains(pyatspi.STATE_FOCUSED)),
                  "Escape gives the keyboard back to the command line")

        # The input line keeps the keyboard focus; no panel takes it.
        focusable = [n for n in walk(app)
                     if n.getRoleName() in ("panel", "push button", "terminal", "page tab") and
                     n.getState().contains(pyatspi.STATE_FOCUSED)]
        check(not focusable, "no panel, pane or button holds the focus")
    finally:
        stop_all(processes, work)
    print("accessibility_test: " + ("all passed" if not failures else f"{len(failures)} failed"))
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Stands in for a screen reader while a flood is measured: listens on the accessibility bus for
every text-inserted event (so the program under test sends them) and reads each inserted text,
as a screen reader does. On SIGTERM or SIGINT it prints how many events and characters came.

Run inside the same session bus as the program, for example:
    dbus-run-session -- bash bench/flood_with_screen_reader.sh [e2e_flood options]
"""
import signal
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

events = 0
characters = 0


def on_insert(event):
    global events, characters
    events += 1
    characters += len(str(event.any_data or ""))


def stop(*_):
    pyatspi.Registry.stop()
    return GLib.SOURCE_REMOVE


pyatspi.Registry.registerEventListener(on_insert, "object:text-changed:insert")
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, stop)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGINT, stop)
print("listening", flush=True)
pyatspi.Registry.start()
print(f"screen_reader_listener: {events} text-inserted events, {characters} characters",
      flush=True)
sys.exit(0)

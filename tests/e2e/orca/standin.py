#!/usr/bin/python3
"""A small GTK 3 program shaped like the client's main window, to check the screen reader session
and what Orca does with each kind of event:

  - a window titled "Orca standin" with the focused command line, accessible name "Command line"
    (a one-line GtkEntry, or with --textview a GtkTextView, the widget of the client's multi-line
    input line);
  - a read-only terminal named "Game text" beside it that never takes the focus.

Commands, one a line on standard input; each answers "done TIME" on standard output (TIME is
time.time() just after the event went out):
  describe TEXT   sets TEXT as the command line's accessible description
  insert TEXT     appends TEXT and a newline to the terminal (a text-inserted event)
  password on|off hides typed text (GtkEntry: not visible; GtkTextView: role password text,
                  and its text events held)
Return in the command line clears it and describes "You typed: TEXT".
"""
import argparse
import ctypes
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("Atk", "1.0")
from gi.repository import Atk, Gdk, GLib, GObject, Gtk  # noqa: E402


def c_pointer(gobject):
    """The address of the C object behind a Python GObject."""
    get = ctypes.pythonapi.PyCapsule_GetPointer
    get.restype = ctypes.c_void_p
    get.argtypes = [ctypes.py_object, ctypes.c_char_p]
    return get(gobject.__gpointer__, None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--textview", action="store_true")
    args = parser.parse_args()

    window = Gtk.Window(title="Orca standin")
    window.set_default_size(480, 200)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    window.add(box)

    game = Gtk.TextView(editable=False, cursor_visible=False, can_focus=False)
    game_atk = game.get_accessible()
    game_atk.set_role(Atk.Role.TERMINAL)
    game_atk.set_name("Game text")
    box.pack_start(game, True, True, 0)

    line = Gtk.TextView() if args.textview else Gtk.Entry()
    line_atk = line.get_accessible()
    line_atk.set_name("Command line")
    # The toolkit tells nobody about an object's first description; this one is never spoken.
    line_atk.set_description(" ")
    box.pack_start(line, False, False, 0)

    def take_line():
        if args.textview:
            buffer = line.get_buffer()
            typed = buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), False)
            buffer.set_text("")
        else:
            typed = line.get_text()
            line.set_text("")
        return typed.strip()

    def on_key(widget, event):
        if event.keyval not in (Gdk.KEY_Return, Gdk.KEY_KP_Enter):
            return False
        line_atk.set_description("You typed: " + take_line())
        return True

    line.connect("key-press-event", on_key)

    def command(channel, condition):
        text = sys.stdin.readline()
        if not text:
            Gtk.main_quit()
            return False
        verb, _, rest = text.rstrip("\n").partition(" ")
        if verb == "describe":
            line_atk.set_description(rest)
        elif verb == "insert":
            buffer = game.get_buffer()
            buffer.insert(buffer.get_end_iter(), rest + "\n")
        elif verb == "password":
            hidden = rest == "on"
            if args.textview:
                # A text view has no hidden mode: its accessible reads the buffer, and Orca
                # speaks each character inserted into a password field. So the role tells Orca
                # to stop its key echo, and the accessible's own handlers on the buffer are
                # held while the password is typed, so no inserted text is announced.
                line_atk.set_role(Atk.Role.PASSWORD_TEXT if hidden else Atk.Role.TEXT)
                hold = (GObject.signal_handlers_block_matched if hidden
                        else GObject.signal_handlers_unblock_matched)
                hold(line.get_buffer(), GObject.SignalMatchType.DATA, 0, 0, None, None,
                     c_pointer(line_atk))
            else:
                line.set_visibility(not hidden)
        else:
            print(f"unknown command {verb!r}", flush=True)
            return True
        print(f"done {time.time():.6f}", flush=True)
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP,
                      command)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    line.grab_focus()
    Gtk.main()


if __name__ == "__main__":
    main()

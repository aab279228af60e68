"""A private desktop with the real screen reader, for tests that check what a blind player hears.

OrcaSession starts, each of its own and in a temporary folder:
  - an Xvfb display and openbox as its window manager;
  - a session bus, the accessibility bus launcher and the AT-SPI registry;
  - speech-dispatcher whose only voices write each message down instead of speaking it,
    attributed to the client that sent it (Orca, or any other program);
  - Orca itself (Debian's orca), with preferences of its own (laptop keyboard layout, so the
    number pad stays with the program under test; no braille, no sounds) and a debug file.
Programs under test are started with launch(); keys are sent with xdotool; speech() reads what
was spoken so far. stop() ends every process it started, newest first, and removes the folder.

    with OrcaSession("my_test") as session:
        app = session.launch("client", [path], env={"HOME": home})
        focus = session.wait_for_speech(re.compile(r"^Command line"))
        since = session.mark()
        session.type("look")
        session.key("Return")
        said = session.wait_for_speech(re.compile("moss-covered well"), since=since)
        ...

Run on its own (python3 orca_session.py) it starts a session and prints how long each part took
to come up and how long the whole took to stop.

Orca refuses to start while another Orca of the same user runs (it looks for any process named
orca), so tests that use this class must not run at the same time as each other.
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from private_display import start_xvfb  # noqa: E402

# How long each service gets to come up. On two cores the whole session is up in about a second,
# Orca in 0.5 to 0.9 s of it.
START_SECONDS = 60.0
# How long each process gets to end after SIGTERM (Orca writes its debug file out only then).
STOP_SECONDS = 5.0
# The separator after each record of the speech file (a message may hold newlines).
RECORD_END = "\x1e\n"
# Orca's spoken greeting once its speech is up.
ORCA_GREETING = "Screen reader on."


class SessionError(RuntimeError):
    pass


class Utterance:
    """One message an output module received: when (time.time() of the module's start), from
    which client, its text (markup removed by the daemon), and whether it was spoken to its end
    (False when the daemon stopped it, or while it is still being spoken)."""

    def __init__(self, when, client, text):
        self.when = when
        self.client = client
        self.text = text
        self.ended = False

    def __repr__(self):
        ended = "" if self.ended else " (not ended)"
        return f"<{self.client} {self.when:.3f} {self.text!r}{ended}>"


class OrcaSession:
    """See the module's description. clients maps a label to a speech-dispatcher client pattern
    (lower case, "user:program:connection" with * wildcards); messages of clients matching none
    are labelled "other". seconds_per_message is how long each message takes after it is written
    down, so that one message can be interrupted by another: one number for every client, or a
    label -> seconds dict (0 for the labels it leaves out). debug False runs Orca the way a player
    does, without its debug file, whose writing costs Orca time at every event."""

    def __init__(self, name, clients=None, seconds_per_message=0.0, orca_settings=None,
                 debug=True):
        self.name = name
        self.clients = {"orca": "*:orca:*"}
        self.clients.update(clients or {})
        self.seconds_per_message = seconds_per_message
        self.orca_settings = orca_settings or {}
        self.work = tempfile.mkdtemp(prefix=f"kestrel-{name}-")
        self.processes = []  # (name, Popen), in the order started
        self.timings = {}
        self.display = None
        self.env = None
        self.orca = None
        self.speech_file = os.path.join(self.work, "speech.txt")
        self.orca_debug_file = os.path.join(self.work, "orca-debug.txt") if debug else None

    # ------------------------------------------------------------------ starting and stopping

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self, with_orca=True):
        """Starts everything; with_orca False leaves Orca out (start_orca() starts it later)."""
        begin = time.monotonic()
        home = os.path.join(self.work, "home")
        runtime = os.path.join(self.work, "runtime")
        for folder in (home, runtime):
            os.makedirs(folder, mode=0o700)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("DBUS_", "AT_SPI", "SPEECHD_", "XDG_", "GTK_", "WAYLAND"))}
        env.pop("NO_AT_BRIDGE", None)
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   # Settings live in each process's memory: nothing reads the player's
                   # desktop settings or starts a settings service.
                   GSETTINGS_BACKEND="memory", LANG="C.UTF-8", LC_ALL="C.UTF-8")

        xvfb, self.display = start_xvfb(self.name)
        self.processes.append(("xvfb", xvfb))
        env["DISPLAY"] = self.display
        self.env = env

        started = os.path.join(self.work, "openbox-started")
        self._spawn("openbox", ["openbox", "--sm-disable", "--startup", f"touch {started}"])
        self._wait(lambda: os.path.exists(started), "openbox to manage the display")
        self.timings["display"] = time.monotonic() - begin

        mark = time.monotonic()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._start_session_bus()
        self._spawn("a11y-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        a11y = self._wait(self._a11y_bus_address, "the accessibility bus")
        self._spawn("registry", ["/usr/libexec/at-spi2-registryd"])
        self._wait(lambda: self._has_owner(a11y, "org.a11y.atspi.Registry"), "the AT-SPI registry")
        self.timings["buses"] = time.monotonic() - mark

        mark = time.monotonic()
        self.env["SPEECHD_ADDRESS"] = "unix_socket:" + self._start_speech()
        self.timings["speech"] = time.monotonic() - mark
        if with_orca:
            self.start_orca()
        return self

    def start_orca(self):
        """Starts Orca and waits until it has greeted and is listening for events."""
        others = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                                capture_output=True, text=True).stdout.split()
        if others:
            raise SessionError(f"another Orca runs already (process {' '.join(others)}); "
                               "Orca would refuse to start")
        prefs = os.path.join(self.work, "orca-prefs")
        os.makedirs(prefs)
        profile = {"profile": ["Default", "default"],
                   "keyboardLayout": 2,  # laptop: the number pad is the program's
                   "orcaModifierKeys": ["Caps_Lock", "Shift_Lock"],
                   "enableBraille": False, "enableBrailleMonitor": False, "enableSound": False,
                   "enableMouseReview": False}
        profile.update(self.orca_settings)
        with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
            json.dump({"general": {}, "profiles": {"default": profile},
                       "pronunciations": {}, "keybindings": {}}, f, indent=1)
        mark = time.monotonic()
        debug = ["--debug-file", self.orca_debug_file] if self.orca_debug_file else []
        self.orca = self._spawn("orca", ["orca", "--user-prefs", prefs, *debug])
        # Orca greets once its event and key listeners are registered: whatever happens from
        # now on reaches it, even before its main loop runs.
        self._wait(lambda: self.find_speech(ORCA_GREETING, client="orca"), "Orca's greeting")
        self.timings["orca"] = time.monotonic() - mark
        return self.orca

    def stop(self):
        """Ends every process started here, newest first (each by its own id: SIGTERM, then
        SIGKILL after STOP_SECONDS), and removes the folder unless KESTREL_KEEP_ORCA_SESSION is
        set."""
        for name, process in reversed(self.processes):
            if process.poll() is not None:
                continue
            process.send_signal(signal.SIGTERM)
            if process is self.orca:
                self._wake_orca()
            try:
                process.wait(timeout=STOP_SECONDS)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.processes = []
        if os.environ.get("KESTREL_KEEP_ORCA_SESSION"):
            print(f"{self.name}: kept {self.work}", file=sys.stderr)
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    # ------------------------------------------------------------------ programs under test

    def launch(self, name, argv, env=None, **popen):
        """Starts a program on the session's display and buses. Its output goes to files of the
        session (output_of(name)) unless stdout/stderr are given. env adds to the session's."""
        return self._spawn(name, argv, env, **popen)

    def output_of(self, name):
        """What the named process wrote to stdout and stderr (when they went to files)."""
        text = ""
        for stream in ("out", "err"):
            try:
                with open(os.path.join(self.work, f"{name}.{stream}"), errors="replace") as f:
                    text += f.read()
            except FileNotFoundError:
                pass
        return text

    def xdotool(self, *words):
        subprocess.run(["xdotool", *words], env=self.env, check=True, timeout=20,
                       stdout=subprocess.DEVNULL)

    def key(self, *keys):
        """Presses and releases each key in turn (xdotool key names: Return, ctrl+a, F5)."""
        self.xdotool("key", "--delay", "40", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "40", text)

    def wait_for_window(self, title, timeout=START_SECONDS):
        """The X window id of the first window whose title matches the regular expression."""
        def search():
            found = subprocess.run(["xdotool", "search", "--name", title], env=self.env,
                                   capture_output=True, text=True).stdout.split()
            return found[0] if found else None
        return self._wait(search, f"a window named {title!r}", timeout)

    # ------------------------------------------------------------------ what was heard

    def speech(self, client=None, since=0):
        """The messages written down so far, oldest first; only client's when given; only those
        after the first since (a count returned by mark())."""
        try:
            with open(self.speech_file, encoding="utf-8", errors="replace") as f:
                data = f.read()
        except FileNotFoundError:
            return []
        utterances, open_by_client = [], {}
        for record in data.split(RECORD_END)[:-1]:
            parts = record.split("\t", 3)
            if len(parts) != 4:
                continue
            when, label, kind, text = parts
            if kind == "begin":
                utterance = Utterance(float(when), label, text)
                utterances.append(utterance)
                open_by_client[label] = utterance
            elif kind == "end" and label in open_by_client:
                open_by_client.pop(label).ended = True
        utterances = utterances[since:]
        return [u for u in utterances if client is None or u.client == client]

    def mark(self):
        """A count for speech(since=...) and wait_for_speech(since=...): what comes after now."""
        return len(self.speech())

    def find_speech(self, match, client=None, since=0):
        """The first message (from client, after since) equal to match (a string) or matching it
        (a compiled regular expression), or None."""
        for utterance in self.speech(client, since):
            if (match.search(utterance.text) if isinstance(match, re.Pattern)
                    else utterance.text == match):
                return utterance
        return None

    def wait_for_speech(self, match, client="orca", since=0, timeout=20.0):
        """find_speech, polled every 20 ms until it finds a message or timeout passes (None)."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.find_speech(match, client, since)
            if found or time.monotonic() > deadline:
                return found
            time.sleep(0.02)

    def quiet(self, seconds=0.5, timeout=20.0):
        """Waits until nothing new was written down for the given time; False if speech never
        stopped within timeout."""
        deadline = time.monotonic() + timeout
        count, last_change = self.mark(), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            now = self.mark()
            if now != count:
                count, last_change = now, time.monotonic()
            elif time.monotonic() - last_change >= seconds:
                return True
        return False

    def orca_debug(self):
        if not self.orca_debug_file:
            return ""
        try:
            with open(self.orca_debug_file, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def describe(self):
        """Everything that helps to explain a failure: what was spoken and where the logs are."""
        lines = [f"{self.name}: session folder {self.work} (KESTREL_KEEP_ORCA_SESSION=1 keeps it)"]
        lines += [f"  {u!r}" for u in self.speech()]
        return "\n".join(lines)

    def seconds_for(self, label):
        """How long a message of the client labelled so takes."""
        if isinstance(self.seconds_per_message, dict):
            return self.seconds_per_message.get(label, 0.0)
        return self.seconds_per_message

    # ------------------------------------------------------------------ internals

    def _spawn(self, name, argv, env=None, **popen):
        full_env = dict(self.env)
        full_env.update(env or {})
        files = []
        for stream in ("stdout", "stderr"):
            if stream not in popen:
                f = open(os.path.join(self.work, f"{name}.{stream[3:]}"), "wb")
                files.append(f)
                popen[stream] = f
        popen.setdefault("cwd", self.work)
        try:
            process = subprocess.Popen(argv, env=full_env, **popen)
        finally:
            for f in files:
                f.close()
        self.processes.append((name, process))
        return process

    def _wait(self, predicate, what, timeout=START_SECONDS):
        """predicate's value once it is true; fails at once when a process that ran when the
        wait began ends meanwhile."""
        deadline = time.monotonic() + timeout
        running = [(name, process) for name, process in self.processes if process.poll() is None]
        while True:
            value = predicate()
            if value:
                return value
            for name, process in running:
                if process.poll() is not None:
                    raise SessionError(f"{name} ended ({process.returncode}) while waiting for "
                                       f"{what}:\n{self.output_of(name)[-2000:]}")
            if time.monotonic() > deadline:
                raise SessionError(f"waited {timeout:.0f} s for {what}")
            time.sleep(0.02)

    def _start_session_bus(self):
        # The session bus starts no service by itself: each one is started here, so each is
        # stopped here too, and none is started twice.
        config = os.path.join(self.work, "session-bus.conf")
        with open(config, "w") as f:
            f.write('<busconfig><type>session</type><keep_umask/>'
                    f'<listen>unix:path={os.path.join(self.work, "session-bus")}</listen>'
                    '<auth>EXTERNAL</auth><policy context="default">'
                    '<allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>'
                    '<allow own="*"/></policy></busconfig>\n')
        read_end, write_end = os.pipe()
        self._spawn("session-bus", ["dbus-daemon", f"--config-file={config}", "--nofork",
                                    "--nopidfile", f"--print-address={write_end}"],
                    pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as f:
            address = f.readline().strip()
        if not address:
            raise SessionError("the session bus did not start:\n" + self.output_of("session-bus"))
        return address

    def _dbus_call(self, bus, destination, path, method, *args):
        result = subprocess.run(["dbus-send", f"--bus={bus}", "--print-reply=literal",
                                 f"--dest={destination}", path, method, *args],
                                env=self.env, capture_output=True, text=True, timeout=10)
        return result.stdout.strip() if result.returncode == 0 else None

    def _a11y_bus_address(self):
        if not self._has_owner(self.env["DBUS_SESSION_BUS_ADDRESS"], "org.a11y.Bus"):
            return None
        return self._dbus_call(self.env["DBUS_SESSION_BUS_ADDRESS"], "org.a11y.Bus",
                               "/org/a11y/bus", "org.a11y.Bus.GetAddress")

    def _has_owner(self, bus, name):
        reply = self._dbus_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus.NameHasOwner", f"string:{name}")
        return reply is not None and reply.endswith("true")

    def _wake_orca(self):
        """Orca handles SIGTERM in Python, which runs only when an event reaches it: left alone
        it would not end at all. One accessibility event that nothing sent really (a name change
        of the desktop) wakes it."""
        import dbus  # python3-dbus
        import dbus.lowlevel
        address = self._a11y_bus_address()
        if not address:
            return
        bus = dbus.bus.BusConnection(address)
        try:
            message = dbus.lowlevel.SignalMessage("/org/a11y/atspi/accessible/root",
                                                  "org.a11y.atspi.Event.Object", "PropertyChange")
            message.append("accessible-name", 0, 0, dbus.String("", variant_level=1),
                           dbus.Dictionary({}, signature="sv"), signature="siiva{sv}")
            bus.send_message(message)
            bus.flush()
        finally:
            bus.close()

    def _start_speech(self):
        """speech-dispatcher with one recording module per client label and one for the rest.
        Each module appends "time<TAB>label<TAB>begin<TAB>text" when a message starts, waits
        seconds_per_message, then appends an "end" record; a message the daemon stops is killed
        while it waits, so it has no end."""
        folder = os.path.join(self.work, "speech")
        os.makedirs(os.path.join(folder, "modules"))
        socket = os.path.join(folder, "speechd.sock")
        open(self.speech_file, "w").close()
        labels = dict(self.clients)
        labels["other"] = None
        conf = ["LogLevel 3", f'LogDir "{folder}"', 'AudioOutputMethod "alsa"',
                'AudioALSADevice "null"', 'DefaultLanguage "en"', "DefaultModule other"]
        for label, pattern in labels.items():
            conf.append(f'AddModule "{label}" "sd_generic" "{label}.conf"')
            if pattern:
                conf += [f'BeginClient "{pattern}"', f"DefaultModule {label}", "EndClient"]
            # The daemon hands the text to the shell between single quotes, escaping the
            # quotes in it; the printf format keeps every other byte as it came.
            record = (f"printf '%s\\\\t{label}\\\\tbegin\\\\t%s\\\\036\\\\n' $(date +%s.%N) "
                      f"\\'$DATA\\' >> {self.speech_file}; sleep {self.seconds_for(label):.3f}; "
                      f"printf '%s\\\\t{label}\\\\tend\\\\t\\\\036\\\\n' $(date +%s.%N) "
                      f">> {self.speech_file}")
            with open(os.path.join(folder, "modules", f"{label}.conf"), "w") as f:
                f.write(f'GenericExecuteSynth "{record}"\n'
                        # One message is one record: the module would otherwise cut it at
                        # every full stop, and long ones into pieces.
                        'GenericDelimiters "\x01"\n'
                        "GenericMaxChunkLength 100000\n"
                        'AddVoice "en" "male1" "plain"\n'
                        'GenericLanguage "en" "en" "utf-8"\n')
        with open(os.path.join(folder, "speechd.conf"), "w") as f:
            f.write("\n".join(conf) + "\n")
        self._spawn("speechd", ["speech-dispatcher", "--run-single", "--timeout", "0",
                                "--config-dir", folder, "--communication-method", "unix_socket",
                                "--socket-path", socket, "--pid-file",
                                os.path.join(folder, "speechd.pid")])
        self._wait(lambda: os.path.exists(socket), "speech-dispatcher's socket")
        return socket


if __name__ == "__main__":
    begin = time.monotonic()
    with OrcaSession("orca_session") as session:
        up = time.monotonic() - begin
        print(" ".join(f"{part} {seconds:.2f} s" for part, seconds in session.timings.items()) +
              f", all {up:.2f} s")
        begin = time.monotonic()
    print(f"stopped in {time.monotonic() - begin:.2f} s")

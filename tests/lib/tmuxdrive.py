"""Driving terminal programs in tmux on a private socket (-L): start a
command in a window of a chosen size, type keys, read the screen, resize the
window, notice the bell, and read the command's pid and exit status.

    term = Terminal("charui")            # one tmux server per test
    s = term.start("menu", "/usr/corvane/bin/vntprt -C -NS", width=80, height=24)
    s.wait_for("Choice:")
    s.type("7"); s.enter()
    s.wait_for("No queues")
    s.keys("e", "Enter")
    assert s.status() == 0
    term.close()

The window has no status line, so the program sees exactly width x height.
The command (one command with its arguments, as a shell text) runs under
"sh -c"; its pid and exit status land in files, and the window stays open
after it ends so that its last screen can be read.
"""
import os
import shlex
import subprocess
import tempfile
import time


class Session:
    def __init__(self, term, name, workdir):
        self.term, self.name, self.workdir = term, name, workdir

    def _file(self, what):
        return os.path.join(self.workdir, f"{self.name}.{what}")

    def tmux(self, *args, check=True):
        return self.term.tmux(*args, check=check)

    def keys(self, *keys):
        """Sends tmux key names ("Enter", "BSpace", "C-c") or plain words."""
        self.tmux("send-keys", "-t", self.name, *keys)

    def type(self, text):
        """Sends the text literally, character by character."""
        self.tmux("send-keys", "-l", "-t", self.name, text)

    def enter(self):
        self.keys("Enter")

    def line(self, text):
        """Types the text and Enter."""
        if text:
            self.type(text)
        self.enter()

    def screen(self):
        """The window's text; lines lose their trailing blanks."""
        p = self.tmux("capture-pane", "-p", "-t", self.name, check=False)
        return p.stdout

    def lines(self):
        return self.screen().split("\n")

    def settled(self, first, quiet=0.1, seconds=5.0):
        """The screen once it stopped changing for quiet seconds (a page is
        drawn line by line)."""
        end = time.time() + seconds
        last = first
        while time.time() < end:
            time.sleep(quiet)
            now = self.screen()
            if now == last:
                return now
            last = now
        return last

    def wait_for(self, text, seconds=10.0, gone=None):
        """The screen once it shows the text (and, when gone is given, no
        longer shows that) and has settled; the last screen after the
        time-out."""
        return self.wait_until(lambda s: text in s and (gone is None or gone not in s), seconds)

    def wait_until(self, predicate, seconds=10.0):
        """The settled screen once predicate(screen) holds; the last screen
        after the time-out."""
        end = time.time() + seconds
        while True:
            s = self.screen()
            if predicate(s):
                s = self.settled(s)
                if predicate(s):
                    return s
            if time.time() >= end:
                return s
            time.sleep(0.05)

    def resize(self, width, height):
        self.tmux("resize-window", "-t", self.name, "-x", str(width), "-y", str(height))

    def size(self):
        p = self.tmux("display-message", "-p", "-t", self.name,
                      "#{pane_width}x#{pane_height}")
        return p.stdout.strip()

    def bell(self, seconds=0.0):
        """True when the program rang the bell since the last call, waiting
        up to seconds for it; the window's bell flag is cleared."""
        end = time.time() + seconds
        while True:
            p = self.tmux("display-message", "-p", "-t", self.name, "#{window_bell_flag}")
            rang = p.stdout.strip() == "1"
            if rang or time.time() >= end:
                break
            time.sleep(0.05)
        self.tmux("kill-session", "-C", "-t", self.name, check=False)
        return rang

    def pid(self, seconds=5.0):
        end = time.time() + seconds
        while time.time() < end:
            try:
                with open(self._file("pid")) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            except FileNotFoundError:
                pass
            time.sleep(0.02)
        return None

    def status(self, seconds=10.0):
        """The command's exit status (0..255), None while it runs."""
        end = time.time() + seconds
        while True:
            try:
                with open(self._file("status")) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            except FileNotFoundError:
                pass
            if time.time() >= end:
                return None
            time.sleep(0.05)

    def tty(self):
        """The path of the window's terminal."""
        return self.tmux("display-message", "-p", "-t", self.name, "#{pane_tty}").stdout.strip()

    def scribble(self, text):
        """Writes text onto the window's screen from outside the program."""
        with open(self.tty(), "w") as f:
            f.write(text)

    def terminal_settings(self):
        """The stty settings of the window's terminal, as the program left
        them (read from outside, through the pane's tty)."""
        p = subprocess.run(["stty", "-a", "-F", self.tty()], capture_output=True, text=True)
        return p.stdout


class Terminal:
    """A private tmux server; close() ends it with its windows."""

    def __init__(self, socket, workdir=None):
        self.socket = socket
        self.workdir = workdir or tempfile.mkdtemp(prefix=f"tmux-{socket}-")
        self.config = os.path.join(self.workdir, "tmux.conf")
        with open(self.config, "w") as f:
            f.write("set -g status off\nset -g default-terminal screen\n"
                    "set -g monitor-bell on\nset -g bell-action any\n"
                    "set -g history-limit 1000\n")

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, "-f", self.config, *args],
                              capture_output=True, text=True, check=check)

    def start(self, name, command, width=80, height=24, env=None):
        """Runs the command (a shell text) in a new detached session. env
        holds variables to set; a None value unsets one. DISPLAY is unset
        unless env names it."""
        for what in ("pid", "status"):
            path = os.path.join(self.workdir, f"{name}.{what}")
            if os.path.exists(path):
                os.remove(path)
        variables = {"DISPLAY": None}
        variables.update(env or {})
        unset = " ".join(f"-u {k}" for k, v in variables.items() if v is None)
        assign = " ".join(shlex.quote(f"{k}={v}") for k, v in variables.items() if v is not None)
        pidfile = os.path.join(self.workdir, f"{name}.pid")
        statusfile = os.path.join(self.workdir, f"{name}.status")
        inner = f"echo $$ > {shlex.quote(pidfile)}; exec env {unset} {assign} {command}"
        # The window outlives the command, so that its last screen stays.
        outer = f"sh -c {shlex.quote(inner)}; echo $? > {shlex.quote(statusfile)}; exec sleep 600"
        self.tmux("new-session", "-d", "-s", name, "-x", str(width), "-y", str(height), outer)
        return Session(self, name, self.workdir)

    def close(self):
        self.tmux("kill-server", check=False)

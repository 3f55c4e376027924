"""X test harness: drives programs of the X front end the way a person does,
inside the sandbox (tests/sandbox/run).

    from xharness import XServer

    with XServer() as x:                          # Xvfb, private socket dir
        app = x.start([BIN + "/mkvntque", "-NS"])  # DISPLAY set for it
        win = x.wait_window(name="Vntprt")         # by WM_NAME / WM_CLASS
        x.wm_class(win)        -> ("shellWindow", "Corvane")
        x.geometry(win)        -> (x, y, width, height)
        x.motif_hints(win)     -> (flags, functions, decorations) or None
        x.icon_window(win)     -> the icon window of its WM_HINTS, or None
        x.wm_close(win)        # WM_DELETE_WINDOW, as a window manager sends
        x.key(win, "ctrl+a")   # focus the window, then real key events
        x.type(win, "text")
        x.click(win, x, y)     # relative to the window; repeat=2 a double click;
                               # in a menu once the program and the
                               # multi-click time allow (see below);
                               # apart=True: not part of the click before
        x.post_menu(win, x, y, shown)  # a right click that posts a popup menu
        x.press(win, x, y, button=3)   # held: a drag begins
        x.move_pointer(sx, sy, win)    # on the screen, handled by win's program
        x.release(win, x, y, button=3) # the drag ends there, once handled
        x.menu_keys(win, "Down", "Return")  # keys to a posted menu
        x.sync(win)            # the program has handled all input sent so far
        x.widgets(win)         -> [Widget(path, cls, window)] of the program
        x.widget(win, "*.actionBar.Accept")  -> the first Widget whose path
                                  matches (fnmatch); x.click_widget(...) too
        x.message_text(win)    -> the text of the main window's message window
        x.screenshot(win, "mkvntque-main")   # kept in $CORVANE_ARTIFACTS
        x.rgb(win, (0, 0, 10, 10)) -> (width, height, rgb bytes) on the screen
        app.wait(10)           -> exit status (0..255); app.out, app.err

Windows are found with xdotool, read with xprop and xwininfo; keys and clicks
are XTEST events, so they reach the program as a user's do: keys and pointer
moves from xdotool, button presses and releases from tests/lib/xbuttons
(built with the tests), which hands the X server a gesture's events in one
batch: the server stamps them one right after another, so that a double
click stays one however long the test waits for a processor. There is no
window manager: a window gets the keyboard focus by XSetInputFocus. The
server does not repeat keys (-r): a key held down while xdotool waits for a
processor would otherwise come twice.

Input returns as soon as the X server has made its events; nothing waits a
fixed time for the program. A test waits for the state its input leads to
(wait_window, wait_gone, wait_message, wait_for and the program's own trace),
or, where nothing shows, for sync: a round trip through the program's event
loop (an editres request), after which it has handled every event sent to it
before, and the X server every request it made meanwhile. Where keys must
reach a menu or dialog that an earlier click or key opens, wait for that
window first: the server routes key events when it makes them.

A gesture that ends on a menu's item waits before it ends, for the program
and for the toolkit's clock. What arms the item (the pointer's move onto
it, the menu's post and its pointer grab) is the program's to handle: a
release or click that the X server makes first goes to the wrong window or
finds nothing armed. And the toolkit takes a release that comes within its
multi-click time of the press that posted the menu for the end of a click,
which leaves the menu posted and activates nothing, and a click on an item
within that time of the click that posted the menu for part of that click:
on a fast machine a test's drag or choice is that quick, and the choice is
lost every time. So click and press, when their window lies in a menu (its
top-level window is an override-redirect one), and release, always (the end
of a drag), first sync with the program and then let the X server's clock
pass MULTI_CLICK after the last button event (tests/lib/xbuttons "after=",
the server's own timestamps, which the toolkit compares); move_pointer syncs
after the move when given the window, choose_menu syncs once the menu bar
has the keys and once the pulldown is posted, and menu_keys syncs before
its keys.

Widgets are found by name through the editres protocol that every Motif
shell answers (tests/lib/xeditres, built with the tests): it gives each
widget's path of names ("mkvntque.shellWindow.panedWindow....Accept"), class
and X window (0 unrealized, 2 a windowless gadget: menu items, dialog
buttons; reach those with keys).

The message window is read through the PRIMARY selection: a click into it,
Ctrl+/ (Motif's select-all), tests/lib/xselection (built with the tests)
asks for the selection like any other client, and Ctrl+\\ deselects again.

Pixels are grabbed (grab, rgb, pixel, screenshot: ImageMagick's import) from
the root window, cut to a window's place on the screen, never by the
window's id: import given the id of a window that has gone meanwhile waits
for the user to pick a window with the pointer. Screenshots go to
$CORVANE_ARTIFACTS (a directory under the build tree that the sandbox leaves
writable, see corvane_x_test); when a check has failed, XServer.__exit__
also keeps one of the whole screen.
"""
import collections
import fnmatch
import os
import re
import subprocess
import sys
import tempfile
import time

from e2e import FAILURES, bound, wait_until

SELECTION_TOOL = os.path.join(os.environ.get("CORVANE_BUILD", ""), "tests/lib/xselection")
EDITRES_TOOL = os.path.join(os.environ.get("CORVANE_BUILD", ""), "tests/lib/xeditres")
WMCLOSE_TOOL = os.path.join(os.environ.get("CORVANE_BUILD", ""), "tests/lib/xwmclose")
BUTTONS_TOOL = os.path.join(os.environ.get("CORVANE_BUILD", ""), "tests/lib/xbuttons")

# One widget of a program: its path of names from the application shell,
# its class and its X window (0 unrealized, 2 a gadget without a window).
Widget = collections.namedtuple("Widget", "path cls window")
ARTIFACTS = os.environ.get("CORVANE_ARTIFACTS", "")
# What bounds one run of an X tool: only a hung one reaches it. A loaded
# machine can hold up xdotool's --sync waits and the selection tool for
# tens of seconds.
TOOL_LIMIT = 120
# The longest multi-click time (ms) of the programs under test: the full
# manager sets 500 ms for its display (the rows' double click), the
# toolkit's default is 200 ms. A gesture that ends on a menu's item comes
# this long after the button event before it (see the module's comment).
MULTI_CLICK = 500


class XError(Exception):
    pass


class App:
    """A program started against the X server; its output goes to files."""

    def __init__(self, argv, env, cwd=None, user=None):
        self.argv = list(argv)
        if user is not None:
            # A user name (its own group) or a number (uid = gid, no groups).
            groups = "--clear-groups" if str(user).isdigit() else "--init-groups"
            self.argv = ["setpriv", f"--reuid={user}", f"--regid={user}", groups,
                         "--"] + self.argv
        self._out = tempfile.TemporaryFile()
        self._err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(self.argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                     stdout=self._out, stderr=self._err)
        self.rc = None
        # What was read of each file so far: (bytes, text).
        self._got = {self._out: (0, ""), self._err: (0, "")}

    def _read(self, f):
        # The program writes through the same open file (one shared offset):
        # read by position, so that the offset stays where its next write goes.
        # (A seek here made its next line overwrite the start of the file.)
        # The file only grows: only what came since the last look is read
        # (a long list's traces run to megabytes, polled many times).
        size, text = self._got[f]
        parts = [text]
        while True:
            chunk = os.pread(f.fileno(), 1 << 20, size)
            if not chunk:
                break
            size += len(chunk)
            parts.append(chunk.decode("latin-1"))
        self._got[f] = (size, "".join(parts))
        return self._got[f][1]

    @property
    def out(self):
        return self._read(self._out)

    @property
    def err(self):
        return self._read(self._err)

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=60):
        """The exit status as a byte (-1 shows as 255), 128+n for signal n."""
        try:
            rc = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise XError(f"{self.argv[0]} still runs after {timeout} s")
        self.rc = rc if rc >= 0 else 128 - rc
        return self.rc

    def stop(self):
        if self.running():
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def __repr__(self):
        return f"{' '.join(self.argv)}: rc={self.proc.poll()} out={self.out!r} err={self.err!r}"


class XServer:
    """Xvfb with its socket directory on a private tmpfs (one per sandbox)."""

    def __init__(self, width=1280, height=1024, depth=24):
        if os.environ.get("CORVANE_SANDBOX") != "1":
            raise XError("xharness runs inside the sandbox only (tests/sandbox/run)")
        self.size = (width, height, depth)
        self.apps = []
        self.failed = False
        self.shots = 0
        # The X server's clock (ms) when the last button events were made.
        self.last_buttons = None

    # ---- life cycle ---------------------------------------------------------
    def __enter__(self):
        # Screenshots of an earlier run would mislead: the directory starts empty.
        if ARTIFACTS and os.path.isdir(ARTIFACTS):
            for name in os.listdir(ARTIFACTS):
                if name.endswith(".png"):
                    os.unlink(os.path.join(ARTIFACTS, name))
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "xsocket", "/tmp/.X11-unix"],
                       check=True)
        read, write = os.pipe()
        w, h, d = self.size
        self.xvfb = subprocess.Popen(
            # -noreset: the server does not reset when its last client goes, a
            # time in which a program starting next could not connect.
            # -r: no key repeat (see the module's comment).
            ["Xvfb", "-screen", "0", f"{w}x{h}x{d}", "-nolisten", "tcp", "-noreset", "-r",
             "-displayfd", str(write)], pass_fds=[write], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.time() + 60
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            raise XError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        return self

    def __exit__(self, kind, value, tb):
        if kind is not None or self.failed or FAILURES:
            try:
                self.screenshot(None, "failure")
            except Exception:
                pass
        for app in self.apps:
            app.stop()
            if kind is not None:
                # The programs' last words help to read a failure.
                print(f"{app.argv[0]}: rc={app.proc.poll()}\n  out: {app.out[-2000:]!r}\n"
                      f"  err: {app.err[-2000:]!r}", file=sys.stderr)
        self.xvfb.terminate()
        self.xvfb.wait()
        return False

    def env(self, extra=None):
        e = dict(os.environ)
        e.update({"DISPLAY": self.display, "LANG": "C", "ASAN_OPTIONS": "detect_leaks=0"})
        e.pop("LC_ALL", None)
        e.pop("LC_MESSAGES", None)
        for k, v in (extra or {}).items():
            if v is None:
                e.pop(k, None)
            else:
                e[k] = v
        return e

    def start(self, argv, env=None, cwd=None, user=None):
        """Starts argv with DISPLAY set (env: extra variables, None removes)."""
        app = App(argv, self.env(env), cwd=cwd, user=user)
        self.apps.append(app)
        return app

    def tool(self, *argv, check=True, timeout=TOOL_LIMIT):
        """Runs an X client tool against the server; its standard output."""
        p = subprocess.run(list(argv), env=self.env(), capture_output=True, timeout=timeout)
        if check and p.returncode != 0:
            raise XError(f"{' '.join(argv)}: {p.stderr.decode(errors='replace').strip()}")
        return p.stdout.decode("latin-1")

    # ---- finding windows --------------------------------------------------------
    def windows(self, name=None, classname=None, instance=None):
        """Visible top-level windows whose WM_NAME / WM_CLASS class / instance
        match (regular expressions, as xdotool takes them)."""
        args = ["xdotool", "search", "--onlyvisible"]
        if name is not None:
            args += ["--name", name]
        elif classname is not None:
            args += ["--class", classname]
        elif instance is not None:
            args += ["--classname", instance]
        out = self.tool(*args, check=False)
        found = [int(w) for w in out.split()]
        # xdotool matches any of its criteria; keep the windows matching all.
        return [w for w in found if self._matches(w, name, classname, instance)]

    def _matches(self, win, name, classname, instance):
        if name is not None and not re.search(name, self.wm_name(win) or ""):
            return False
        inst, cls = self.wm_class(win)
        if classname is not None and not re.search(classname, cls or ""):
            return False
        if instance is not None and not re.search(instance, inst or ""):
            return False
        return True

    def wait_window(self, name=None, classname=None, instance=None, timeout=60, app=None):
        """The one matching window, once it is mapped; fails when app ends.
        (A program's first window can take half a minute on a loaded machine.)"""
        deadline = time.time() + bound(timeout)
        while time.time() < deadline:
            found = self.windows(name, classname, instance)
            if found:
                return found[-1]
            if app is not None and not app.running():
                raise XError(f"program ended before its window showed: {app!r}")
            time.sleep(0.1)
        tree = self.tool("xwininfo", "-root", "-children", check=False)
        raise XError(f"no window name={name} class={classname} instance={instance}; "
                     f"top-level windows:\n{tree}")

    def wait_gone(self, win, timeout=60):
        """Whether win stops being viewable within timeout seconds."""
        return bool(self.wait_for(lambda: not self.is_viewable(win), timeout))

    def wait_for(self, predicate, timeout=60, step=0.1):
        """Polls predicate until it gives a true value, which is returned;
        the last (false) value when timeout seconds pass first."""
        return wait_until(predicate, timeout, step)

    def wait_value(self, get, want, timeout=60):
        """Polls get() until it gives want; the last value it gave (want,
        or what it gave instead when timeout seconds passed)."""
        got = [None]

        def holds():
            got[0] = get()
            return got[0] == want
        self.wait_for(holds, timeout)
        return got[0]

    def sync(self, win):
        """Returns once the program that owns window win (a shell, any
        window in one, or a window of its menus) has handled every event
        sent to it so far, and the X server every request it made
        meanwhile: a round trip through its event loop."""
        self.tool(EDITRES_TOOL, "sync", str(win))

    def sync_in_menu(self, win):
        """sync when win lies in a menu (a pulldown, an option menu's or a
        popup's pane), else nothing; whether it does."""
        return self.tool(EDITRES_TOOL, "sync-in-menu", str(win)).strip() == "menu"

    def wm_close(self, win):
        """Asks win to close as a window manager's close item does (there
        is no window manager: tests/lib/xwmclose sends WM_DELETE_WINDOW);
        False when the window does not take that protocol."""
        return subprocess.run([WMCLOSE_TOOL, str(win)], env=self.env(),
                              capture_output=True, timeout=TOOL_LIMIT).returncode == 0

    def is_viewable(self, win):
        out = self.tool("xwininfo", "-id", str(win), check=False)
        return "IsViewable" in out

    def viewable_geometry(self, win):
        """geometry(win) when win is viewable, else None: one look (a look
        costs a process start, many on a busy machine)."""
        out = self.tool("xwininfo", "-id", str(win), check=False)
        if "IsViewable" not in out:
            return None
        return _geometry_of(out)

    # ---- properties ---------------------------------------------------------------
    def prop(self, win, name):
        """The xprop text of one property ("name(TYPE) = value"), or None."""
        out = self.tool("xprop", "-id", str(win), name, check=False)
        if "not found" in out or "no such atom" in out or "=" not in out:
            return None
        return out.split("=", 1)[1].strip()

    def wm_name(self, win):
        v = self.prop(win, "WM_NAME")
        return None if v is None else _unquote(v)

    def wm_class(self, win):
        v = self.prop(win, "WM_CLASS")
        if v is None:
            return (None, None)
        parts = [_unquote(p.strip()) for p in v.split(",")]
        return (parts[0], parts[1] if len(parts) > 1 else None)

    def motif_hints(self, win):
        """(flags, functions, decorations) of _MOTIF_WM_HINTS, or None."""
        v = self.prop(win, "_MOTIF_WM_HINTS")
        if v is None:
            return None
        numbers = [int(n.strip(), 0) for n in v.split(",")]
        return tuple(numbers[:3])

    def transient_for(self, win):
        v = self.prop(win, "WM_TRANSIENT_FOR")
        if v is None:
            return None
        m = re.search(r"0x[0-9a-f]+", v)
        return int(m.group(0), 16) if m else None

    def icon_window(self, win):
        """The icon window that win's WM_HINTS name, or None."""
        out = self.tool("xprop", "-id", str(win), "WM_HINTS", check=False)
        m = re.search(r"window id # to use for icon: (0x[0-9a-f]+)", out)
        return int(m.group(1), 16) if m else None

    def show_icon(self, icon, name, owner=None):
        """Maps an icon window where nothing covers it (a window manager
        would) and saves its screenshot once its program (owner: a shell
        window of it) has drawn it; the path."""
        self.tool("xdotool", "windowmove", str(icon), "900", "600")
        self.tool("xdotool", "windowmap", "--sync", str(icon))
        self.tool("xdotool", "windowraise", str(icon))
        if owner is not None:
            self.sync(owner)
        return self.screenshot(icon, name)

    def geometry(self, win):
        """(x, y, width, height) of the window on the screen."""
        return _geometry_of(self.tool("xwininfo", "-id", str(win)))

    def pixel(self, win, x, y):
        """The colour at (x, y) of the window as "#rrggbb"."""
        shot = self.rgb(win, (x, y, 1, 1))
        if shot is None or not shot[2]:
            raise XError(f"no pixel ({x}, {y}) of window {win}: not viewable")
        return "#" + shot[2][:3].hex()

    # ---- input -----------------------------------------------------------------------
    def pointer(self):
        """Where the pointer is on the screen: (x, y)."""
        out = self.tool("xdotool", "getmouselocation")
        return tuple(int(re.search(k + r":(-?\d+)", out).group(1)) for k in ("x", "y"))

    def move_pointer(self, x, y, win=None):
        """Moves the pointer to (x, y) of the screen; returns once it is
        there, and with win, once win's program has handled the move (an
        item it arms, a submenu's cascade, a bubble). (xdotool's own wait
        for the move would wait in vain, for many seconds, for a pointer
        already in place.)"""
        if self.pointer() != (x, y):
            self.tool("xdotool", "mousemove", "--sync", str(x), str(y))
        if win is not None:
            self.sync(win)

    def focus(self, win):
        self.tool("xdotool", "windowfocus", "--sync", str(win))

    def key(self, win, *keys):
        """Real key events (XTEST) to win: focus it first, then the keys in
        turn (one xdotool run: a run per key costs a process start each on a
        busy machine)."""
        x, y, w, h = self.geometry(win)
        self.tool("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
        self.focus(win)
        if keys:
            self.tool("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, win, text):
        self.focus(win)
        self.tool("xdotool", "type", "--delay", "20", text)

    def buttons(self, button, *steps):
        """Presses ("down") and releases ("up") button where the pointer
        is, the steps as one batch of events (tests/lib/xbuttons; "menu"
        waits for a menu window to map, "after=T" for the server's clock to
        pass T); whether a menu mapped in time."""
        p = subprocess.run([BUTTONS_TOOL, str(button)] + list(steps), env=self.env(),
                           capture_output=True, timeout=TOOL_LIMIT)
        if p.returncode not in (0, 1):
            raise XError(f"xbuttons: {p.stderr.decode(errors='replace').strip()}")
        m = re.search(rb"^time (\d+)$", p.stdout, re.M)
        if m:
            self.last_buttons = int(m.group(1))
        return p.returncode == 0

    def _past_multi_click(self):
        """The step that lets the server's clock pass the multi-click time
        after the last button events (none before the first)."""
        if self.last_buttons is None:
            return []
        return [f"after={(self.last_buttons + MULTI_CLICK) & 0xffffffff}"]

    def click(self, win, x, y, button=1, repeat=1, apart=False):
        """Moves the pointer to (x, y) of win and clicks button, repeat
        times as one gesture (repeat=2: a double click, however loaded the
        machine); in a menu, and with apart (a click of its own, not part
        of the one before), once the multi-click time after the last
        button event has passed on the server's clock (in a menu also once
        its program has handled the move: see the module's comment)."""
        ox, oy, _, _ = self.geometry(win)
        self.move_pointer(ox + x, oy + y)
        wait = self._past_multi_click() if apart or self.sync_in_menu(win) else []
        self.buttons(button, *wait + ["down", "up"] * repeat)

    def post_menu(self, win, x, y, shown, button=3, timeout=60):
        """Posts a popup menu by a click at (x, y) of win, such that it stays
        up and answers the keys, as a person's click does; whether it does
        (shown(): whether the menu shows). The button goes up as soon as a
        menu window maps: a release that the program reads before it has
        posted the menu is lost to the menu, which then does not answer the
        keys; one that comes later than the multi-click time after the press
        ends a drag, and the menu goes. The press that builds a menu on a
        busy machine can take that long: the click is made again (at most
        timeout seconds) until the menu stays."""
        deadline = time.monotonic() + bound(timeout)
        ox, oy, _, _ = self.geometry(win)
        while True:
            self.move_pointer(ox + x, oy + y)
            self.buttons(button, "down", "menu", "up")
            self.sync(win)
            if shown():
                return True
            if time.monotonic() >= deadline:
                return False

    def choose_menu(self, win, cascade, item=0):
        """Chooses a menu-bar item by keyboard, as a person without a mouse
        does: F10, Right to the cascade (0 the first), Down to post its menu,
        Down to the item (0 the first usable one: insensitive items are
        skipped), Return."""
        self.key(win, "F10")
        self.sync(win)
        for k in ["Right"] * cascade + ["Down"]:
            self.tool("xdotool", "key", k)
        self.menu_keys(win, *["Down"] * item + ["Return"])

    def menu_keys(self, win, *keys):
        """Keys to the menu that win's program has posted (its keyboard
        grab), once the program has handled what came before: the post,
        the grab, a submenu's."""
        self.sync(win)
        for k in keys:
            self.tool("xdotool", "key", k)

    def press(self, win, x, y, button=1):
        """Presses and holds button at (x, y) of win (menus post on press);
        in a menu, as click does."""
        ox, oy, _, _ = self.geometry(win)
        self.move_pointer(ox + x, oy + y)
        wait = self._past_multi_click() if self.sync_in_menu(win) else []
        self.buttons(button, *wait + ["down"])

    def release(self, win, x, y, button=1):
        """Moves the pointer to (x, y) of win and releases button there
        once win's program has handled the move (a menu item it arms, a
        drop target) and the multi-click time since the press has passed:
        the end of a drag, not of a click."""
        ox, oy, _, _ = self.geometry(win)
        self.move_pointer(ox + x, oy + y, win)
        self.buttons(button, *self._past_multi_click() + ["up"])

    # ---- widgets ----------------------------------------------------------------------
    def widgets(self, win):
        """Every widget of the program that owns shell window win."""
        out = self.tool(EDITRES_TOOL, "tree", str(win))
        found = []
        for line in out.splitlines():
            # "ids path class window"; widget names may hold blanks.
            parts = line.split(" ")
            if len(parts) >= 4 and parts[-1].isdigit():
                found.append(Widget(" ".join(parts[1:-2]), parts[-2], int(parts[-1])))
        return found

    def find_widgets(self, win, pattern):
        return [w for w in self.widgets(win) if fnmatch.fnmatchcase(w.path, pattern)]

    def widget(self, win, pattern):
        """The first widget whose path matches pattern, or None."""
        found = self.find_widgets(win, pattern)
        return found[0] if found else None

    def widget_mapped(self, win, pattern):
        w = self.widget(win, pattern)
        return w is not None and w.window > 2 and self.is_viewable(w.window)

    def click_widget(self, win, pattern, button=1):
        """Clicks the middle of a windowed widget."""
        w = self.widget(win, pattern)
        if w is None or w.window <= 2:
            raise XError(f"no windowed widget {pattern}")
        _, _, width, height = self.geometry(w.window)
        self.click(w.window, width // 2, height // 2, button)

    # ---- the main window -----------------------------------------------------------
    def message_text(self, win):
        """The text of the message window of main window win."""
        return self.text_of(win, "*.ErrorWindow", focus=False)

    def text_of(self, win, pattern, focus=True):
        """The whole text of an XmText widget, through the PRIMARY selection
        ("" when it is empty); focus: give the shell win the keyboard first
        (a click alone does not move it to another shell)."""
        self.click_widget(win, pattern)
        if focus:
            self.focus(win)
        self.tool("xdotool", "key", "--clearmodifiers", "ctrl+slash")
        self.sync(win)  # the program owns the selection now (select-all)
        p = subprocess.run([SELECTION_TOOL], env=self.env(), capture_output=True,
                           timeout=TOOL_LIMIT)
        self.tool("xdotool", "key", "--clearmodifiers", "ctrl+backslash")  # deselect-all
        if p.returncode == 1:
            return ""
        if p.returncode != 0:
            raise XError(p.stderr.decode(errors="replace"))
        return p.stdout.decode("latin-1")

    def wait_message(self, win, text, timeout=60):
        """Waits until the message window holds text; its whole text."""
        deadline = time.time() + bound(timeout)
        got = ""
        while time.time() < deadline:
            got = self.message_text(win)
            if text in got:
                return got
            time.sleep(0.3)
        return got

    # ---- screenshots -----------------------------------------------------------------
    def grab(self, win, fmt, crop=None, to="-"):
        """What the screen shows of window win (None or "root": the whole screen) as
        ImageMagick writes format fmt ("ppm", "gray", "txt", "png") at 8
        bits a sample, to the file to ("-": returned); crop: (x, y, width,
        height) of the window, cut to what lies on the screen. None when
        win is not viewable. Taken from the root window, which the X server
        answers for alone: given the id of a window that has gone by then,
        import waits for the user to pick a window with the pointer."""
        if win is None or win == "root":
            left, top, width, height = 0, 0, self.size[0], self.size[1]
        else:
            place = self.viewable_geometry(win)
            if place is None:
                return None
            left, top, width, height = place
        if crop is not None:
            cx, cy, cw, ch = crop
            left, top = left + cx, top + cy
            width, height = min(cw, width - cx), min(ch, height - cy)
        right = min(left + width, self.size[0])
        bottom = min(top + height, self.size[1])
        left, top = max(left, 0), max(top, 0)
        if right <= left or bottom <= top:
            return None
        p = subprocess.run(["import", "-window", "root", "-crop",
                            f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                            "-depth", "8", f"{fmt}:{to}"], env=self.env(), capture_output=True,
                           timeout=TOOL_LIMIT)
        if p.returncode != 0:
            raise XError(f"import: {p.stderr.decode(errors='replace').strip()}")
        return p.stdout

    def rgb(self, win, crop=None):
        """(width, height, red, green and blue bytes per pixel, row by row)
        of grab(win, "ppm", crop), or None when win is not viewable."""
        return read_ppm(self.grab(win, "ppm", crop))

    def screenshot(self, win, name):
        """Saves win (None: the whole screen) as <name>.png in the artifacts
        directory (a temporary one when none is set); its path."""
        directory = ARTIFACTS or tempfile.mkdtemp(prefix="xshots-")
        os.makedirs(directory, exist_ok=True)
        self.shots += 1
        path = os.path.join(directory, f"{name}.png")
        if self.grab(win, "png", to=path) is None:
            raise XError(f"no screenshot {name}: window {win} is not viewable")
        return path


def read_ppm(data):
    """(width, height, pixel bytes) of a binary PPM with 8-bit samples
    ("P6", width, height, the largest value, comments from "#" to the
    line's end, one white space, then red, green and blue per pixel), or
    None."""
    fields, at = [], 0
    data = data or b""
    while len(fields) < 4 and at < len(data):
        if data[at:at + 1] == b"#":
            at = data.find(b"\n", at) + 1 or len(data)
        elif data[at:at + 1].isspace():
            at += 1
        else:
            end = at
            while end < len(data) and not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
    if len(fields) < 4 or fields[0] != b"P6":
        return None
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + 3 * width * height]


def _geometry_of(out):
    """(x, y, width, height) on the screen from xwininfo's report of a window."""
    get = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))  # noqa: E731
    return (get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"),
            get("Height"))


def _unquote(text):
    text = text.strip()
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        return text[1:-1]
    return text


def note(text):
    print(text, file=sys.stderr)

#!/usr/bin/env python3
"""netdevinstall with its answers piped: the hook block goes into
/etc/rc.local once and the device's netpty line into /etc/rc.corvane (mode
0744 whatever the umask); a device already set up is reported and keeps its
node; the search is by whole word; an existing node is removed only after a
yes or with -r, and only when a network device left it (netpty's link, an
empty file), never a device node, a file with data or another link, also
when one takes the leftover's place while the question waits; unsafe
names are refused with nothing written; an ordinary user is refused;
warnings for an rc.local that would never run the hook; usage errors.
Through pipes nothing is paged and no terminal mode changes."""
import os
import select
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ.get("CORVANE_SRC", ""), "tests/lib"))
from e2e import BIN, Checker, Result, read_text, run  # noqa: E402

ND = f"{BIN}/netdevinstall"
RC_LOCAL = "/etc/rc.local"
RC_CORVANE = "/etc/rc.corvane"
ENV = {"LANG": "C", "LC_ALL": None, "TERM": "xterm", "LINES": "3", "ASAN_OPTIONS": "detect_leaks=0"}

BANNER = ("Vantrel Corvane Network Printer Device Utility\n"
          "-------------------------------------------------\n\n"
          "Use this utility if your application is not capable of\n"
          "printing through the standard print sub_system, but is\n"
          "able to print to a device such as a 'tty'\n\n")
NAME_Q = "What do you want to name this printer ? "
HOST_Q = "What is the printer's hostname or IP address ? "
PORT_Q = ("What port on the adapter is the printer attached?\n(INAs use 1, ENAs use 1 or 2 for "
          "Parallel 1 and 2. Use 9 for the Serial) ? ")
DEVICE_Q = ("Specify the device name you want to use/create in the /dev directory.\n"
            "Example: ttyc will create /dev/ttyc\n:")
HOOK_Q = ("\n/etc/rc.local must be modified to support the network devices.\n"
          "Do you want to make this modification ? [No] ")
HOOK = ("\n# Start of network-printers - added by the Corvane utility\n"
        "# If /etc/rc.corvane exists then there are network printer devices\n"
        "# to configure.\n#\n\nif [ -f /etc/rc.corvane ] ; then\n  /etc/rc.corvane\nfi\n\n#\n"
        "# End of network-printers - added by the Corvane utility\n")
HEADER = "echo \"Adding Vantrel Corvane Network Devices: \"\n\n"
SET_UP = ("This device is currently setup to be a network printer device.\n"
          "Please check /etc/rc.corvane.\n")
ABORT = "\n\nAborting device install.\n"
RC_LOCAL_START = "#!/bin/sh\n# rc.local of the test host\n"

c = Checker()


def nd(args, answers, user=None):
    return run(["sh", "-c", 'umask 077; exec "$@"', "sh", ND] + args, env=ENV,
               stdin=answers.encode(), user=user)


def line(device, printer, port, host):
    return (f"/usr/corvane/bin/netpty -d {device} -n {printer} -p {port} -wia {host} "
            f"&& echo \"  {printer}\"\n")


def write(path, text, mode=0o755):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def fresh(rc_local=RC_LOCAL_START, mode=0o755):
    for p in (RC_LOCAL, RC_CORVANE):
        if os.path.exists(p):
            os.remove(p)
    if rc_local is not None:
        write(RC_LOCAL, rc_local, mode)


def unchanged(name, before):
    c.equal(f"{name}: rc.local unchanged", read_text(RC_LOCAL), before[0])
    c.equal(f"{name}: rc.corvane unchanged", read_text(RC_CORVANE), before[1])


# ---- a first device, everything asked -------------------------------------------------
fresh()
r = nd([], "office\nprinthost\n3\n\nlp1\nyes\n")
c.result("first device", r, rc=0, err="",
         out=BANNER + NAME_Q + "office\n" + HOST_Q + "printhost\n" + PORT_Q + "3\nport = 3\n"
         + PORT_Q + "\nport = 1\n" + DEVICE_Q + "lp1\n" + HOOK_Q + "yes\ndone ...\n")
c.equal("hook appended", read_text(RC_LOCAL), RC_LOCAL_START + HOOK)
c.equal("rc.corvane written", read_text(RC_CORVANE), HEADER + line("lp1", "office", 1, "printhost"))
c.equal("rc.corvane mode 0744 under umask 077", stat.S_IMODE(os.stat(RC_CORVANE).st_mode), 0o744)
c.check("no node left in /dev", not os.path.lexists("/dev/lp1"))

# ---- the same device again: reported, nothing changed, the live node kept --------------
os.symlink("/dev/null", "/dev/lp1")  # what the running daemon made
before = (read_text(RC_LOCAL), read_text(RC_CORVANE))
r = nd(["-n", "other", "-h", "otherhost", "-d", "lp1", "-r"], "2\n")
c.result("second run", r, rc=255, err="", out=BANNER + PORT_Q + "2\nport = 2\n" + SET_UP)
unchanged("second run", before)
c.check("live node kept", os.path.islink("/dev/lp1"))

# ---- whole words: lp1 does not make lp or lp1x set up -----------------------------------
r = nd(["-n", "office2", "-h", "10.0.0.5", "-d", "lp1x"], "9\n")
c.result("lp1x beside lp1", r, rc=0, out=BANNER + PORT_Q + "9\nport = 9\ndone ...\n", err="")
r = nd(["-n", "office3", "-h", "host-3.example", "-d", "lp"], "2\n")
c.result("lp beside lp1", r, rc=0)
c.equal("rc.corvane lines", read_text(RC_CORVANE),
        HEADER + line("lp1", "office", 1, "printhost") + line("lp1x", "office2", 9, "10.0.0.5")
        + line("lp", "office3", 2, "host-3.example"))
c.equal("hook added once", read_text(RC_LOCAL), RC_LOCAL_START + HOOK)

# ---- an existing node: kept on no, removed on yes or with -r ----------------------------
open("/dev/lp5", "w").close()
before = (read_text(RC_LOCAL), read_text(RC_CORVANE))
r = nd(["-n", "p5", "-h", "h5", "-d", "lp5"], "1\nno\n")
c.result("existing node, no", r, rc=255,
         out=BANNER + PORT_Q + "1\nport = 1\nlp5 already exists.  Do you want to remove the old "
         "one? [No] no\n" + ABORT)
c.check("node kept on no", os.path.exists("/dev/lp5"))
unchanged("existing node, no", before)
r = nd(["-n", "p5", "-h", "h5", "-d", "lp5"], "1\nYe\n")
c.result("existing node, yes", r, rc=0,
         out=BANNER + PORT_Q + "1\nport = 1\nlp5 already exists.  Do you want to remove the old "
         "one? [No] Ye\n\n\nremoving /dev/lp5\ndone ...\n")
c.check("node removed on yes", not os.path.lexists("/dev/lp5"))
open("/dev/lp6", "w").close()
r = nd(["-r", "-n", "p6", "-h", "h6", "-d", "lp6"], "1\n")
c.result("existing node, -r", r, rc=0,
         out=BANNER + PORT_Q + "1\nport = 1\n\n\nremoving /dev/lp6\ndone ...\n")
c.check("node removed with -r", not os.path.lexists("/dev/lp6"))

# ---- only what a network device left in /dev is replaced --------------------------------
# The link a netpty daemon made (to its pseudo-terminal) stays when the
# daemon is killed; -r replaces it. Anything else is kept, with or without
# -r, and nothing is written.
fresh(RC_LOCAL_START + "/etc/rc.corvane\n")
daemon = subprocess.Popen([f"{BIN}/netpty", "-x", "-d", "lpn", "-p", "1", "127.0.0.1"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
end = time.monotonic() + 60
while not os.path.islink("/dev/lpn") and time.monotonic() < end and daemon.poll() is None:
    time.sleep(0.1)
link = os.readlink("/dev/lpn") if os.path.islink("/dev/lpn") else None
c.check("netpty made its link", link is not None and link.startswith("/dev/pts/"), link)
daemon.kill()
daemon.wait()
r = nd(["-r", "-n", "pn", "-h", "10.2.0.1", "-d", "lpn"], "1\n")
c.result("link of a killed netpty, -r", r, rc=0, err="",
         out=BANNER + PORT_Q + "1\nport = 1\n\n\nremoving /dev/lpn\ndone ...\n")
c.check("netpty's link removed", not os.path.lexists("/dev/lpn"))

NOT_OURS = ("\nERROR\n   {0} is not a network printer device: only the link or the empty\n"
            "   file that netpty makes for one is replaced. It is kept.\n")


def entry(path):
    """What the test compares to see an entry untouched."""
    st = os.lstat(path)
    if stat.S_ISLNK(st.st_mode):
        return ("link", os.readlink(path))
    if stat.S_ISREG(st.st_mode):
        return ("file", read_text(path))
    return (stat.S_IFMT(st.st_mode), st.st_rdev, stat.S_IMODE(st.st_mode))


os.mknod("/dev/mychar", stat.S_IFCHR | 0o666, os.makedev(1, 3))
write("/dev/lpdata", "a file with data\n", 0o644)
os.symlink("/etc/passwd", "/dev/lplink")
os.symlink("/dev/null", "/dev/lpnull")
os.mkdir("/dev/lpdir")
foreign = [
    # name, device, options, answers
    ("character device, -r", "mychar", ["-r"], "1\n"),
    ("character device, asked", "mychar", [], "1\nyes\n"),
    ("/dev/null, -r", "null", ["-r"], "1\n"),
    ("file with data, -r", "lpdata", ["-r"], "1\n"),
    ("link elsewhere, -r", "lplink", ["-r"], "1\n"),
    ("link to a device node, -r", "lpnull", ["-r"], "1\n"),
    ("directory, -r", "lpdir", ["-r"], "1\n"),
]
before = (read_text(RC_LOCAL), read_text(RC_CORVANE))
for name, device, opts, answers in foreign:
    path = f"/dev/{device}"
    was = entry(path)
    r = nd(opts + ["-n", "p9", "-h", "10.2.0.1", "-d", device], answers)
    c.result(name, r, rc=255, err="",
             out=BANNER + PORT_Q + "1\nport = 1\n" + NOT_OURS.format(path) + ABORT)
    c.equal(f"{name}: kept as it was", entry(path), was)
    unchanged(name, before)

# ---- the entry changes while the question waits ------------------------------------------
# The entry is looked at again when the answer comes: one that took the
# leftover's place meanwhile (a device node, the link of a daemon that
# started, data written into the file) is kept and nothing is written. No
# user path times that, so the driver makes the change once the question is
# on the screen, then answers yes.
CHANGED = ("\nERROR\n   {0} changed before it could be removed: it is no longer the\n"
           "   entry asked about. It is kept.\n")


def answered_after(args, change):
    """Runs netdevinstall with args, answers the port, makes the change once
    the removal question is shown, then answers yes; its Result."""
    env = dict(os.environ)
    env.update({k: v for k, v in ENV.items() if v is not None})
    for k in [k for k, v in ENV.items() if v is None]:
        env.pop(k, None)
    p = subprocess.Popen(["sh", "-c", 'umask 077; exec "$@"', "sh", ND] + args, env=env,
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    p.stdin.write(b"1\n")
    p.stdin.flush()
    out = b""
    end = time.monotonic() + 60
    while b"remove the old one? [No] " not in out and time.monotonic() < end:
        ready, _, _ = select.select([p.stdout], [], [], 1)
        if ready:
            more = os.read(p.stdout.fileno(), 4096)
            if not more:
                break
            out += more
    change()
    rest, err = p.communicate(b"yes\n", timeout=60)
    return Result(p.returncode & 0xFF, (out + rest).decode("latin-1"), err.decode("latin-1"))


def put_node(path):
    os.remove(path)
    os.mknod(path, stat.S_IFCHR | 0o600, os.makedev(1, 3))


def put_link(path):
    os.remove(path)
    os.symlink("/dev/pts/7", path)


def put_data(path):
    with open(path, "a") as f:
        f.write("data\n")


before = (read_text(RC_LOCAL), read_text(RC_CORVANE))
race_cases = [
    # name, change, status, entry left at the path (None: none)
    ("a device node in its place", put_node, 255, (stat.S_IFCHR, os.makedev(1, 3), 0o600)),
    ("a daemon's link in its place", put_link, 255, ("link", "/dev/pts/7")),
    ("data written into it", put_data, 255, ("file", "data\n")),
    ("taken away", os.remove, 0, None),
    ("left as it was", lambda path: None, 0, None),
]
for i, (name, change, rc, left) in enumerate(race_cases):
    device = f"lpr{i}"
    path = f"/dev/{device}"
    open(path, "w").close()
    r = answered_after(["-n", "pr", "-h", "10.2.0.1", "-d", device], lambda: change(path))
    head = (BANNER + PORT_Q + f"1\nport = 1\n{device} already exists.  Do you want to remove "
            f"the old one? [No] yes\n\n\nremoving {path}\n")
    c.result(f"while asked: {name}", r, rc=rc, err="",
             out=head + (CHANGED.format(path) + ABORT if rc else "done ...\n"))
    c.equal(f"while asked: {name}: entry left", entry(path) if os.path.lexists(path) else None,
            left)
    if rc:
        unchanged(f"while asked: {name}", before)
    else:
        c.check(f"while asked: {name}: device line added", f" -d {device} " in read_text(RC_CORVANE),
                read_text(RC_CORVANE))
        before = (read_text(RC_LOCAL), read_text(RC_CORVANE))
c.check("no private name left in /dev", not [n for n in os.listdir("/dev")
                                             if n.startswith(".netdevinstall")], os.listdir("/dev"))

# ---- names that could reach another path, the script or a shell -----------------------
BAD = ("\nERROR\n   \"{0}\" is not a valid {1} name: use up to 255 letters, digits,\n"
       "   \".\", \"_\" and \"-\" (not \".\" or \"..\").\n\n")
before = (read_text(RC_LOCAL), read_text(RC_CORVANE))
bad_names = [
    ("device with /", ["-d", "../etc/x"], "../etc/x", "device"),
    ("device ..", ["-d", ".."], "..", "device"),
    ("device with ;", ["-d", "a;touch /tmp/owned"], "a;touch /tmp/owned", "device"),
    ("printer with quote", ["-n", 'x"; touch /tmp/owned; "'], 'x"; touch /tmp/owned; "', "printer"),
    ("printer with $", ["-n", "$(touch /tmp/owned)"], "$(touch /tmp/owned)", "printer"),
    ("host with a blank", ["-h", "a b"], "a b", "host"),
    ("host read as an option", ["-h", "-x"], "-x", "host"),
    ("name too long", ["-n", "p" * 256], "p" * 255, "printer"),
    ("control character", ["-d", "a\tb"], "a?b", "device"),
]
for name, args, shown, what in bad_names:
    r = nd(args, "1\n")
    c.result(name, r, rc=255, out=BAD.format(shown, what), err="")
r = nd([], "a/b\n")
c.result("typed name with /", r, rc=255,
         out=BANNER + NAME_Q + "a/b\n" + BAD.format("a/b", "printer") + NAME_Q + ABORT)
r = nd(["-n", "p", "-h", "h"], "1\n../x\n")
c.check("typed device with / refused", BAD.format("../x", "device") in r.out and r.rc == 255, r)
unchanged("bad names", before)
c.check("nothing run", not os.path.exists("/tmp/owned"))

# ---- rc.local that would never run the hook, or none at all ------------------------------
EXIT_WARNING = ("\nWARNING\n   /etc/rc.local has an \"exit\" line: the lines added at its end\n"
                "   will not run. Move them above the \"exit\".\n")
MODE_WARNING = ("\nWARNING\n   /etc/rc.local is not an executable file: the system will not\n"
                "   run it at boot. Make it an executable shell script.\n")
NEW_WARNING = ("\nWARNING\n   /etc/rc.local does not exist: it will be made, but the system\n"
               "   runs it at boot only as an executable shell script.\n")
ARGS = ["-n", "p", "-h", "h", "-d", "lp7"]
hook_cases = [
    ("exit at the end", RC_LOCAL_START + "exit 0\n", 0o755, EXIT_WARNING),
    ("indented exit", RC_LOCAL_START + "  exit\n", 0o755, EXIT_WARNING),
    ("exit only in a word", RC_LOCAL_START + "exitcode=1\necho exit\n", 0o755, ""),
    ("not executable", RC_LOCAL_START, 0o644, MODE_WARNING),
    ("exit and not executable", RC_LOCAL_START + "exit 0\n", 0o644, EXIT_WARNING + MODE_WARNING),
    ("no rc.local", None, 0, NEW_WARNING),
]
for name, text, mode, warning in hook_cases:
    fresh(text, mode)
    r = nd(ARGS, "1\ny\n")
    c.result(name, r, rc=0, out=BANNER + PORT_Q + "1\nport = 1\n" + warning + HOOK_Q
             + "y\ndone ...\n")
    c.equal(f"{name}: hook", read_text(RC_LOCAL), (text or "") + HOOK)
fresh(RC_LOCAL_START + "/etc/rc.corvane\n")
r = nd(ARGS, "1\n")
c.result("hook already there", r, rc=0, out=BANNER + PORT_Q + "1\nport = 1\ndone ...\n")
c.equal("hook already there: rc.local", read_text(RC_LOCAL), RC_LOCAL_START + "/etc/rc.corvane\n")

# A refused change of rc.local stops before rc.corvane; Enter alone is no.
fresh()
r = nd(ARGS, "1\n\n")
c.result("hook refused", r, rc=255, out=BANNER + PORT_Q + "1\nport = 1\n" + HOOK_Q + "\n" + ABORT)
c.equal("hook refused: rc.local", read_text(RC_LOCAL), RC_LOCAL_START)
c.check("hook refused: no rc.corvane", not os.path.exists(RC_CORVANE))

# An rc.corvane without a final line feed gets the new line on a line of its own.
write(RC_CORVANE, "echo start", 0o644)
write(RC_LOCAL, RC_LOCAL_START + "/etc/rc.corvane\n")
r = nd(ARGS, "1\n")
c.equal("line of its own", read_text(RC_CORVANE), "echo start\n" + line("lp7", "p", 1, "h"))
c.equal("existing rc.corvane made 0744", stat.S_IMODE(os.stat(RC_CORVANE).st_mode), 0o744)

# A boot script that cannot be rewritten (a link, which is not followed) is
# refused, named, with the abort; the file it names stays.
REFUSED = "ERROR: {0} was refused: "
NOTHING = " Nothing was read or changed.\n"
os.remove(RC_CORVANE)
write("/tmp/elsewhere", "kept\n", 0o644)
os.symlink("/tmp/elsewhere", RC_CORVANE)
r = nd(["-n", "p", "-h", "h", "-d", "lp8"], "1\n")
c.result("rc.corvane a link", r, rc=255, out=BANNER + PORT_Q + "1\nport = 1\n" + ABORT,
         err=REFUSED.format(RC_CORVANE) + RC_CORVANE + ", of root, is a symbolic link where none "
         "is followed, or one link too many." + NOTHING)
c.equal("rc.corvane a link: target kept", read_text("/tmp/elsewhere"), "kept\n")
os.remove(RC_CORVANE)

# rc.local kept as a link into a folder another user owns (a user without
# a name here: the number names it) is refused before anything changes,
# naming the folder and its owner; so is a FIFO in its place.
before = read_text(RC_LOCAL)
os.makedirs("/tmp/userdir")
os.chown("/tmp/userdir", 4000000, 4000000)
write("/tmp/userdir/rc.local", RC_LOCAL_START)
os.rename(RC_LOCAL, "/tmp/rc.local.kept")
os.symlink("/tmp/userdir/rc.local", RC_LOCAL)
r = nd(["-n", "p", "-h", "h", "-d", "lp8"], "1\n")
c.result("rc.local linked into a user's folder", r, rc=255,
         out=BANNER + PORT_Q + "1\nport = 1\n" + ABORT,
         err=REFUSED.format(RC_LOCAL) + "/tmp/userdir belongs to 4000000 and lies in a folder "
         "that others may write, not root's alone; from such a folder only root's own files and "
         "links are taken." + NOTHING)
c.equal("rc.local linked: the user's file kept", read_text("/tmp/userdir/rc.local"),
        RC_LOCAL_START)
c.check("rc.local linked: no rc.corvane", not os.path.exists(RC_CORVANE))
os.remove(RC_LOCAL)
os.mkfifo(RC_LOCAL)
r = nd(["-n", "p", "-h", "h", "-d", "lp8"], "1\n")
c.result("rc.local a FIFO", r, rc=255, out=BANNER + PORT_Q + "1\nport = 1\n" + ABORT,
         err=REFUSED.format(RC_LOCAL) + RC_LOCAL + ", of root, is not a regular file (it is a "
         "FIFO, device, socket or folder)." + NOTHING)
os.remove(RC_LOCAL)
os.rename("/tmp/rc.local.kept", RC_LOCAL)
c.equal("rc.local as it was", read_text(RC_LOCAL), before)

# ---- who may run it, and the command line ---------------------------------------------
before = (read_text(RC_LOCAL), read_text(RC_CORVANE))
r = nd(ARGS, "1\n", user="65534")
c.result("ordinary user", r, rc=255, err="",
         out="\nERROR\n\n   You need to be root to add a network printer device.\n\n")
USAGE = ("usage:\tnetdevinstall [-h hostname/IP] [-d device] [-n printername] [-r]\n\n"
         "\t-h hostname/IP\t\tHostname or IP address of the printer.\n"
         "\t-d device\t\tDevice to create in /dev directory.\n"
         "\t-n printername\t\tName of the printer.\n"
         "\t-r \t\t\tReplace /dev/device if it already exists.\n\n")
c.result("unknown switch", nd(["-x"], ""), rc=255, out="Unknown switch.\n" + USAGE,
         err=f"{ND}: invalid option -- 'x'\n")
c.result("surplus argument", nd(["-d", "lp8", "extra"], ""), rc=255, out=USAGE, err="")
r = nd(["-n", "p"], "")
c.result("answers run out", r, rc=255, out=BANNER + HOST_Q + ABORT)
unchanged("refusals", before)

c.report()

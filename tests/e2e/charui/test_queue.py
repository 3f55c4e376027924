#!/usr/bin/env python3
"""Print queues through the character pages against a real spooler
(argument: lprng or bsd): mkvntque answered in full screen (a refused
character, a number below its minimum) installs the queue exactly as the
command form does; a field that always fails its check lets the user go
back; lsvntque and lsvntdev list in line mode; the queue-status page shows
the spooler's status; rmvntque removes the queue through its list page."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ.get("CORVANE_SRC", ""), "tests", "lib"))
from e2e import BIN, ETC, Checker, run  # noqa: E402
from tmuxdrive import Terminal  # noqa: E402

KIND = sys.argv[1] if len(sys.argv) > 1 else "lprng"
HERE = os.path.dirname(os.path.abspath(__file__))
SPOOL = "/var/spool/corvane"
PRINTCAP = "/etc/printcap"
ENV = {"LANG": "C", "ASAN_OPTIONS": "detect_leaks=0"}
LINE_ENV = dict(ENV, DISPLAY=None)
# How long a program that waits for a key is given to end (it must not).
STAYS_WAIT = 0.5
c = Checker()
term = Terminal(f"charui-queue-{KIND}")


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def unstamped(printcap):
    """The printcap text without the date of its queue entries."""
    return re.sub(r"# Added on\t   : .*\n", "# Added on\n", printcap)


def start(name, command, width=80, height=24):
    return term.start(name, command, width=width, height=height, env=ENV)


def answer_messages(s, until):
    """Answers information pages (any key) and error pages (OK) until the
    program shows the page with the text; that page's screen."""
    for _ in range(20):
        screen = s.wait_until(lambda t: "Press Return" in t or "[o] OK" in t or until in t,
                              seconds=60)
        if "Press Return" in screen:
            s.keys("x")
        elif "[o] OK" in screen:
            s.line("o")
        else:
            return screen
        # The answer is taken once the page changed (never a key twice).
        s.wait_until(lambda t: t != screen, seconds=60)
    return s.screen()


def choose(s, number, title):
    s.line(str(number))
    return s.wait_for(f"[ {title} ]")


def status_rows():
    """The spooler's status as the queue-status page shows it."""
    out = run(["/usr/sbin/lpc", "status", "all"] if KIND == "lprng"
              else ["/usr/sbin/lpc", "status"]).out
    rows = []
    for line in out.splitlines():
        if line.startswith("\t"):
            line = "     " + " " + line[1:]
        rows.append(line)
    # Rows wider than the page are all cut to one column less than it.
    cut = 77 if max(len(r) for r in rows) > 78 else 78
    return [r[:cut].rstrip() for r in rows]


def main():
    r = subprocess.run([os.path.join(HERE, "..", "..", "lib", "spooler.sh"), "start", KIND],
                       capture_output=True, text=True)
    if not c.equal("spooler started", r.returncode, 0):
        print(r.stdout, r.stderr)
        c.report()
    before = read(PRINTCAP)
    # ---- mkvntdev answered page by page ----------------------------------------
    s = start("mkd", f"{BIN}/mkvntdev -C -NS")
    s.wait_for("Enter the device name:")
    s.line("lp1")
    screen = choose(s, 2, "Choose a parallel device")
    c.check("parallel devices", "  1) First parallel port" in screen and "/dev/lp0" in screen,
            screen)
    screen = choose(s, 1, "Is this a BPP device?")
    s.line("1")
    c.equal("mkvntdev status", s.status(), 0)
    c.check("mkvntdev message", "Device lp1 was installed successfully." in s.screen(),
            s.screen())
    c.equal("device file", read(f"{SPOOL}/vir_devices/lp1"),
            "device_name=lp1\ntransport_type=parallel\nparallel_device=/dev/lp0\nbpp_device=no\n")

    # ---- mkvntque answered page by page ----------------------------------------
    s = start("mkq", f"{BIN}/mkvntque -C -NS")
    screen = s.wait_for("Enter the queue name:")
    c.check("first page: the queue name", "[r] Redraw Screen, [?] Help, [e] Exit" in screen,
            screen)
    s.bell()
    s.type("q!1")
    screen = s.wait_for("name: q1")
    c.check("a character that is not allowed rings the bell", s.bell())
    c.check("and stays out of the entry", "Enter the queue name: q1" in screen and "!" not in
            screen, screen)
    s.enter()
    screen = s.wait_for("[ Create a queue ]")
    c.check("the form", "  1) Queue name" in screen and "[a] Accept" in screen, screen)
    s.line("2")
    s.wait_for("Enter a list of aliases")
    s.line("a1")
    s.wait_for("[ Create a queue ]")
    s.line("3")
    s.wait_for("Enter the queue description:")
    s.line("Office laser")
    screen = s.wait_for("[ Create a queue ]")
    c.check("the form holds the answers", "Office laser" in screen and " a1" in screen, screen)
    s.line("a")
    screen = s.wait_for("[ Choose a Device ]")
    c.check("device list", "  1) lp1" in screen, screen)
    screen = choose(s, 1, "Choose a Printer")
    c.check("printer definitions", "  2) Halvern laser printer" in screen, screen)
    screen = choose(s, 2, "Select the print data stream")
    c.check("data streams", "  2) PCL 5e" in screen, screen)
    screen = choose(s, 2, "PCL options")
    c.check("options page", "  3) Copies" in screen and "[a] Accept, [c] Cancel" in screen,
            screen)
    s.line("3")
    s.wait_for("Copies (1 - 999): 1")
    s.keys("BSpace")
    s.line("0")
    screen = s.wait_for("Press Return")
    c.check("below the minimum: message 137", "The number is too small." in screen and
            "Using the smallest possible value instead: 1" in screen, screen)
    s.keys("x")
    screen = s.wait_for("Copies (1 - 999): 1", gone="Press Return")
    c.check("the minimum is put back", "Copies (1 - 999): 1" in screen, screen)
    s.keys("BSpace")
    s.line("2")
    screen = s.wait_for("[ PCL options ]")
    c.check("options page with the copies", re.search(r"  3\) Copies +2\n", screen), screen)
    s.line("a")
    c.equal("mkvntque status", s.status(), 0)
    c.check("mkvntque message", "Queue q1 was installed successfully." in s.screen(), s.screen())
    interactive_printcap = unstamped(read(PRINTCAP))
    interactive_file = read(f"{SPOOL}/vir_queues/q1/.q1")
    c.check("interactive queue: printcap entry", "q1|a1:\\\n" in interactive_printcap and
            "# Printer Description: Office laser\n" in interactive_printcap,
            interactive_printcap)
    c.check("interactive queue: the copies", "pcl_copies=2\n" in interactive_file,
            interactive_file)

    # The command form with the same answers installs the same queue.
    r = run([f"{BIN}/rmvntque", "-q", "q1"], env=LINE_ENV)
    c.result("rmvntque -q", r, rc=0)
    c.equal("removed", read(PRINTCAP), before)
    r = run([f"{BIN}/mkvntque", "-c", "-q", "q1", "-a", "a1", "-b", "Office laser", "-d", "lp1",
             "-p", "hlaser.b", "-s", "pcl", "-o", "pcl_copies=2"], env=LINE_ENV)
    c.result("mkvntque -c", r, rc=0)
    c.equal("same printcap entry", unstamped(read(PRINTCAP)), interactive_printcap)
    c.equal("same queue file", read(f"{SPOOL}/vir_queues/q1/.q1"), interactive_file)
    lpc = run(["/usr/sbin/lpc", "status", "q1"]).out
    c.check("the spooler knows q1", "q1" in lpc and "unknown" not in lpc and
            "not in printcap" not in lpc, lpc)

    # ---- a field that fails its check every time -------------------------------------
    # Without its banner file the banner options page fails its check each
    # time it is drawn; Cancel on the field leaves it, and the options page
    # waits for its answer (nothing is installed).
    banner = f"{ETC}/banners/pcl_default"
    os.rename(banner, banner + ".away")
    try:
        s = start("trap", f"{BIN}/mkvntque -C -NS")
        s.wait_for("Enter the queue name:")
        s.line("q2")
        s.wait_for("[ Create a queue ]")
        s.line("a")
        s.wait_for("[ Choose a Device ]")
        choose(s, 1, "Choose a Printer")
        choose(s, 2, "Select the print data stream")
        choose(s, 2, "PCL options")
        s.line("10")
        screen = answer_messages(s, "Banner file name:")
        c.check("the failing field", "Banner file name: pcl_default" in screen, screen)
        s.keys(*["BSpace"] * len("pcl_default"))
        s.line("nothere")
        screen = answer_messages(s, "Banner file name:")
        c.check("a value that fails again", "Banner file name: nothere" in screen, screen)
        s.keys(*["BSpace"] * len("nothere"))
        s.line("c")
        screen = answer_messages(s, "[ PCL options ]")
        c.check("Cancel leads back to the options page", "[ PCL options ]" in screen and
                screen.rstrip().endswith("Choice:"), screen)
        c.equal("the options page waits", s.status(STAYS_WAIT), None)
        c.check("nothing installed", not os.path.exists(f"{SPOOL}/vir_queues/q2"))
        s.line("e")
        c.equal("trap: Exit", s.status(), 0)
    finally:
        os.rename(banner + ".away", banner)

    # ---- line mode listings ---------------------------------------------------------------
    r = run([f"{BIN}/lsvntque", "-c", "-q", "q1"], env=LINE_ENV)
    c.result("lsvntque -c -q", r, rc=0)
    for text in ("[ Information for queue q1 ]", "Queue name  q1", "Alias list  a1",
                 "Copies  2", "Choice:"):
        c.check(f"lsvntque -c -q shows {text}", re.search(re.escape(text).replace(r"\ \ ", " +"),
                                                           r.out), r.out)
    r = run([f"{BIN}/lsvntdev", "-c", "-d", "lp1"], env=LINE_ENV)
    c.result("lsvntdev -c -d", r, rc=0)
    c.check("lsvntdev -c -d shows the device", "[ Information for device lp1 ]" in r.out and
            re.search("Available parallel devices +First parallel port", r.out), r.out)
    r = run([f"{BIN}/lsvntque", "-c"], env=LINE_ENV, stdin=b"")
    c.result("lsvntque -c", r, rc=0)
    c.check("lsvntque -c lists the queues", "[ Choose a Queue to View ]" in r.out and
            "  1) q1" in r.out, r.out)
    r = run([f"{BIN}/lsvntdev", "-c"], env=LINE_ENV, stdin=b"")
    c.result("lsvntdev -c", r, rc=0)
    c.check("lsvntdev -c lists the devices", "[ Choose a Device to View ]" in r.out and
            "  1) lp1" in r.out, r.out)
    r = run([f"{BIN}/lsvntque"], env=LINE_ENV, stdin=b"1\n")
    c.result("lsvntque, choosing in line mode", r, rc=0)
    c.check("lsvntque: the chosen queue's page", "[ Information for queue q1 ]" in r.out, r.out)

    # ---- the queue-status page ------------------------------------------------------------------
    r = run([f"{BIN}/vntprt", "-C", "-NS"], env=LINE_ENV, stdin=b"9\n")
    c.result("status page", r, rc=0)
    page = r.out[r.out.rindex("[ Queue status ]"):]
    shown = [line.rstrip() for line in page.splitlines()[2:]]
    want = status_rows()
    c.equal("status page rows", shown[:len(want)], want)
    c.check("status page names q1", any("q1" in line for line in shown), page)
    s = start("status", f"{BIN}/vntprt -C -NS")
    s.wait_for("Choice:")
    s.line("9")
    screen = s.wait_for("[ Queue status ]")
    c.check("status page in full screen", any("q1" in line for line in screen.split("\n")),
            screen)
    s.line("e")

    # ---- chvntque: a change page ended with Done ----------------------------------
    s = start("chq", f"{BIN}/chvntque -C -NS")
    s.wait_for("[ Choose a Queue to Change ]")
    screen = choose(s, 1, "Change the q1 queue")
    c.check("change page offers Done", "[d] Done" in screen and "  3) PCL options" in screen,
            screen)
    choose(s, 3, "PCL options")
    s.line("3")
    s.wait_for("Copies (1 - 999): 2")
    s.keys("BSpace")
    s.line("5")
    s.wait_for("[ PCL options ]")
    s.line("a")
    s.wait_for("[ Change the q1 queue ]")
    s.line("d")
    screen = s.wait_for("Press Return")
    c.check("change message", "Queue q1 was changed successfully." in screen, screen)
    s.keys("x")
    s.wait_for("[ Choose a Queue to Change ]")
    s.line("e")
    c.equal("chvntque status", s.status(), 0)
    c.check("changed copies", "pcl_copies=5\n" in read(f"{SPOOL}/vir_queues/q1/.q1"),
            read(f"{SPOOL}/vir_queues/q1/.q1"))

    # ---- rmvntque through its list page --------------------------------------------
    s = start("rmq", f"{BIN}/rmvntque -C -NS")
    screen = s.wait_for("[ Choose a Queue to Remove ]")
    c.check("removal list", "  1) q1" in screen, screen)
    s.line("1")
    screen = s.wait_for("Remove queue: q1?")
    c.check("removal question", "[y] Yes, [n] No, [r] Redraw Screen, [e] Exit" in screen, screen)
    s.line("n")
    screen = s.wait_for("[ Choose a Queue to Remove ]")
    c.check("No keeps the queue", os.path.exists(f"{SPOOL}/vir_queues/q1"), screen)
    s.line("1")
    s.wait_for("Remove queue: q1?")
    s.line("y")
    screen = s.wait_for("Press Return")
    c.check("removal message", "Queue q1 was removed successfully." in screen, screen)
    s.keys("x")
    screen = s.wait_for("No queues have been created on this system.")
    s.line("e")
    c.equal("rmvntque status", s.status(), 0)
    c.equal("printcap as before", read(PRINTCAP), before)
    c.check("queue directory gone", not os.path.exists(f"{SPOOL}/vir_queues/q1"))


try:
    main()
finally:
    term.close()
c.report()

#!/usr/bin/env python3
"""What a printer answers, and a value of the command line, in the notices,
mails, log, traces and accounting lines of netsend and netpty (filter mode),
under C and C.UTF-8: a response that holds the end of a terminal notice and
another queue's notice ("<EOT>", "Message from queue: payroll", "Printer
condition: Paper Jam") forges no line of the user's terminal, mail or log,
as each line it begins is marked "| "; the product's own lines keep their
form, so that a site's script grepping "^Printer condition:" finds the
printer's real condition only; a letter split between two reads arrives
whole; a typed "^[[31m" and a real escape differ; an address's line feed
stays on its trace line; and a job name's ":" moves no accounting field."""
import os
import subprocess

from pplib import BIN, ManagementServer, PrintServer, Tmux, add_user, add_utmp, install_recording_mailer, \
    printer_entry
from e2e import Checker, wait_until

SENT = "/tmp/sent"
LOG = "/tmp/outside.log"
ACCT = "/tmp/outside.acct"
CONDITION = "Printer condition:             "
FORGE = ("ready\\n<EOT>\\nMessage from queue: payroll [ Mon Jan  1 00:00:00 2024 ] ...\\n"
         f"{CONDITION}Paper Jam\\ntyped ^[[31m real \\x1b[31m\\n")
ADMIN = "bob\nPrinter condition: forged"
JOB = "memo:root:999999"
c = Checker()


def text(path):
    """A file's text (UTF-8, a byte of no character as U+FFFD), "" while absent."""
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except OSError:
        return ""


def mails():
    """(address, text) of each mail the recording mailer finished."""
    out = []
    for rec in sorted(os.listdir(SENT)):
        if not rec.endswith(".tmp"):
            _, to, body = text(os.path.join(SENT, rec)).split("\n", 2)
            out.append((to, body))
    return out


def screen_showing(pane, want):
    """The pane's screen once it shows want (tmux draws in its own time);
    the last screen read when it does not come."""
    shown = [""]

    def holds():
        shown[0] = pane.screen()
        return want in shown[0]
    wait_until(holds)
    return shown[0]


def starting(lines, prefix):
    return [line for line in lines if line.startswith(prefix)]


install_recording_mailer(SENT)
add_user("ann")
qv = ManagementServer([printer_entry("1:127.0.0.1:1")])
routing = ["-n", "office", "-u", "ann", "-a", ADMIN, "-w", "ilu", "-m", "ilu", "-m", "ia", "-x", "-l", LOG]
programs = [
    # name, command line, whether the job is framed (netsend waits for the
    # start-job reply before it reads the printer's answers)
    ("netsend", [f"{BIN}/netsend", "-S", "127.0.0.1", "-j", JOB] + routing, True),
    ("netpty", [f"{BIN}/netpty", "-p", "1", "-j", JOB, "-z", ACCT] + routing, False),
]
# The letter ü (C3 BC) as each locale shows it.
LETTER = {"C": "letter B\\xc3\\xbcro", "C.UTF-8": "letter B\u00fcro"}

for n, (locale, (name, argv, framed)) in enumerate((l, p) for l in LETTER for p in programs):
    case = f"{name}, {locale}"
    with c.case(case):
        for path in [LOG, ACCT, "/run/utmp"] + [os.path.join(SENT, r) for r in os.listdir(SENT)]:
            if os.path.exists(path):
                os.unlink(path)
        pane = Tmux(f"outside{n}", user="ann")
        add_utmp("ann", pane.tty[len("/dev/"):])
        ps = PrintServer()
        p = subprocess.Popen(argv + ["127.0.0.1"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, env=dict(os.environ, LANG=locale))
        p.stdin.write(b"hello\n")
        p.stdin.flush()
        # The printer talks once the job is under way: its condition first
        # (a notice of the product's own lines), then the answers, each
        # once the one before is in the log; the letter ü is split between
        # two answers, which netsend and netpty read one by one.
        started = ps.wait_for(lambda: ps.packets("name") if framed else ps.conn_bytes(1).endswith(b"hello\n"))
        c.check(f"{case}: job under way", started and ps.wait_for(lambda: ps.events("ir-conn")), ps.events())
        ps.control(cmd="ir", code=44)
        c.check(f"{case}: condition acknowledged", ps.wait_for(lambda: ps.events("ir-ack")), ps.events())
        for answer, logged in [(FORGE, "real"), ("letter B\\xc3", "letter B"), ("\\xbcro\\n", "ro\n")]:
            ps.control(cmd="respond", text=answer)
            c.check(f"{case}: {logged!r} logged", wait_until(lambda: logged in text(LOG)), text(LOG))
        p.stdin.close()
        c.equal(f"{case}: status", p.wait(timeout=120), 0)

        log = text(LOG)
        lines = log.split("\n")
        c.equal(f"{case}: a site's '^Printer condition:' finds the real one only",
                starting(lines, "Printer condition:"), [CONDITION + "Toner Low"])
        c.equal(f"{case}: '^Message from queue:' finds the job's queue only",
                [line.split(" [")[0] for line in starting(lines, "Message from queue:")],
                ["Message from queue: office"])
        c.equal(f"{case}: the product's other lines as always",
                starting(lines, "Printer intervention required:"), ["Printer intervention required: 127.0.0.1"])
        for want in ["| <EOT>\n| Message from queue: payroll [", f"| {CONDITION}Paper Jam\n",
                     "| typed ^[[31m real \\x1b[31m\n", f"| {LETTER[locale]}\n\n",
                     f"\n{CONDITION}Toner Low\n\n"]:
            c.check(f"{case}: log holds {want!r}", want in log, log)
        for trace in ["Mail to ", "Mail address refused: "]:
            want = "\n" + trace + ADMIN.replace("\n", "\\x0a") + "\n"
            c.check(f"{case}: trace {want!r} on one line", want in log, log)

        # The terminal: the condition's notice and the end report, each
        # ended by the product's "<EOT>"; the answers each marked.
        report = f"| {LETTER[locale]}"
        screen = screen_showing(pane, report)
        shown = screen.split("\n")
        c.equal(f"{case}: terminal: the conditions", starting(shown, "Printer condition:"),
                [CONDITION + "Toner Low"])
        c.equal(f"{case}: terminal: the notices' ends", [line for line in shown if line.strip() == "<EOT>"],
                ["<EOT>", "<EOT>"])
        c.equal(f"{case}: terminal: the queues", len(starting(shown, "Message from queue: office [")), 2)
        c.equal(f"{case}: terminal: no other queue", starting(shown, "Message from queue: payroll"), [])
        c.check(f"{case}: terminal: the answers marked", "| <EOT>" in shown and report in shown, screen)

        # Two mails to the user (the condition, the end report), none to
        # the address with a line feed.
        got = wait_until(lambda: len(mails()) >= 2 and mails())
        c.equal(f"{case}: mailed to", sorted(to for to, _ in got or []), ["ann", "ann"])
        for to, body in got or []:
            mail = body.split("\n")
            c.check(f"{case}: mail's subject", mail[0].startswith("subject: Message from queue: office ["),
                    body)
            c.equal(f"{case}: mail's conditions", starting(mail, "Printer condition:"),
                    [CONDITION + "Toner Low"] if "Toner Low" in body else [])
            c.equal(f"{case}: mail's queues", starting(mail, "Message from queue: payroll"), [])
        c.check(f"{case}: the report's answers marked in its mail",
                any(f"| {CONDITION}Paper Jam\n" in body and report in body for _, body in got or []), got)

        if name == "netpty":
            # A site's accounting script splits at the first three ":".
            records = [line.split(":", 3) for line in text(ACCT).splitlines()[1:]]
            c.check(f"{case}: accounting records", records, text(ACCT))
            c.equal(f"{case}: accounting: job, user and bytes in their fields",
                    {(r[0], r[1], r[2].isdigit()) for r in records}, {("memo\\x3aroot\\x3a999999", "ann", True)})
        ps.stop()
        pane.kill()
qv.stop()
c.report()

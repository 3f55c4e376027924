#!/usr/bin/env python3
"""Host names of the listed printers when the site's name server answers
late or never ("hosts: files dns", printers.NameServer): lsvntprt, with the
whole list and with a host list, and the character manager show every
printer, each under the name that came in time (from /etc/hosts, from the
name server at once or after a short delay) and under its address where
none came; an address on several ports is asked of the name server once;
a host file selects a printer by the address that had no name in time.
The name server leaves each unanswered query to the resolver's full
time-out (10 s: two tries of 5 s): looking the printers up one after
another would take two minutes, more than each run is given here."""
import os
import subprocess

from printers import BIN, ENV, Checker, NameServer, Standin, command, printer, run

c = Checker()

# More unanswered addresses than the lookups first made at once, listed
# before the others, which are still asked in time.
NEVER = ["10.7.0.%d" % n for n in range(4, 16)]
# address, port, the name shown (the printers have no names of their own,
# so that their labels are their host names in every list).
PRINTERS = [(a, "1", a) for a in NEVER]       # never answered
PRINTERS += [("10.7.0.1", "1", "filed.lab"),  # /etc/hosts
             ("10.7.0.2", "1", "triple.dns"),  # the name server, at once
             ("10.7.0.2", "2", "triple.dns"),
             ("10.7.0.2", "9", "triple.dns"),
             ("10.7.0.3", "1", "late.dns")]    # after 0.3 s, well in time
SHOWN = sorted(PRINTERS, key=lambda p: (p[2], p[1]))
ANSWERS = ["10.7.0.2=triple.dns", "10.7.0.3=late.dns@0.3"]

FIXTURE = {"printers": [printer("1:%s:%s" % (a, p), "", 4) for a, p, _ in PRINTERS],
           "tag_definitions": []}
DASH = "-" * 55
SHORT = ("%-16.16s  %-4.4s  %-56.56s\n" % ("Printer", "Port", "Status") +
         "%-16.16s  %-4.4s %56.56s\n" % (DASH, DASH, DASH))
CASES = [
    ("short list", ["-a", "-s"],
     SHORT + "".join("%-16.16s    %c   %s\n" % (n, p, "Ready") for _, p, n in SHOWN)),
    ("address list", ["-a", "-d", "-q"],
     "%-35.35s     %-15.15s\n" % ("Printer", "IP Address") +
     "%35.35s     %15.15s\n" % (DASH, DASH) +
     "".join("%s:%s\n" % (n, a) for a, _, n in SHOWN)),
    # Each address given is looked up for its selection and for its row.
    ("host list", ["-a", "-s", "-q", "-h", NEVER[0], NEVER[1], "10.7.0.3"],
     "%s:1:Ready\n%s:1:Ready\nlate.dns:1:Ready\n" % (NEVER[0], NEVER[1])),
]


def ended(run_it):
    """The result, or None when the run had to be stopped."""
    try:
        return run_it()
    except subprocess.TimeoutExpired:
        return None


with open("/etc/hosts", "a") as f:
    f.write("10.7.0.1 filed.lab\n")
with Standin(FIXTURE), NameServer(*ANSWERS) as names:
    for label, args, out in CASES:
        before = names.queries("10.7.0.2")
        r = ended(lambda: command("lsvntprt", *args, timeout=45))
        if not c.check(label + ": ends", r is not None, "stopped after 45 s"):
            continue
        c.result(label, r, rc=0, out=out)
        if "-h" not in args:
            c.equal(label + ": one query for three ports", names.queries("10.7.0.2") - before, 1)

    # The character manager, in line mode through pipes: its printer list,
    # then the end of its input; with a host file, the printers it names
    # (by the address that had no name in time, and by a name).
    with open("/tmp/hosts.list", "w") as f:
        f.write("%s\nfiled.lab\n" % NEVER[1])
    managers = [("character manager", [], PRINTERS),
                ("character manager, host file", ["-F", "/tmp/hosts.list"],
                 [p for p in PRINTERS if p[2] in (NEVER[1], "filed.lab")])]
    for label, args, shown in managers:
        r = ended(lambda: run([os.path.join(BIN, "corvane"), "-C", "-S", "127.0.0.1"] + args,
                              env=dict(ENV, DISPLAY=None), stdin=b"", timeout=45))
        if not c.check(label + ": ends", r is not None, "stopped after 45 s"):
            continue
        lines = ["%-21.21s      %c   " % (n, p) for _, p, n in PRINTERS]
        c.equal(label + ": the printers listed", [line for line in lines if line in r.out],
                ["%-21.21s      %c   " % (n, p) for _, p, n in shown])

c.report()

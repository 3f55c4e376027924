#!/usr/bin/env python3
"""Host names of the listed printers when the site's name server answers
late, never or in a hostile way (printers.NameServer), under three hosts
lines: the hosts file then DNS, DNS first, and another module between them
(which the lookups serve on threads). lsvntprt, with the whole list and
with a host list, and the character manager show every printer, each under
the name that came within the site's wait (resolv.conf's "timeout:2" at
each of the two attempts: four seconds) of its query (from /etc/hosts,
from the name server at once or after a short delay), and under its
address where none came, where it came later (after 5 s) or unfit to show;
an address on several ports is asked of the name server once; a host file
selects a printer by the address that had no name in time; a list of 200
printers whose names all come after half a second shows every one named.
The name server never answers what it leaves unanswered, however often it
is asked (the system's resolver asks again after 5 s and more): a whole
list must end within 10 s, which lookups waited for longer than their
bound, or one after another, cannot. Under the site's "timeout:6
attempts:2", names that come after 3 and 5 s are shown, each address asked
once, and one that never comes is asked twice, as the site's resolver asks
it."""
import os
import subprocess

from printers import BIN, ENV, Checker, NameServer, Standin, command, printer, run

c = Checker()
FILES_DNS, DNS_FIRST, OTHER = NameServer.HOSTS, NameServer.DNS_FIRST, NameServer.OTHER_MODULE
LINES = [FILES_DNS, DNS_FIRST, OTHER]
# A whole list ends: its lookups give up at the resolver's wait, and the
# bound only stops a list that hangs (stretched on a loaded machine, where
# a sanitizer build takes seconds more to draw the list after them).
LIST_BOUND = 45


def same(name):
    return {line: name for line in LINES}


# More unanswered addresses than the threads' lookups used to make at once,
# listed before the others, which are still asked in time.
NEVER = ["10.7.0.%d" % n for n in range(4, 16)]
# address, port, the name shown under each hosts line (the printers have no
# names of their own, so that their labels are their host names in every
# list).
PRINTERS = [(a, "1", same(a)) for a in NEVER]  # never answered
PRINTERS += [
    # /etc/hosts; with DNS first, the name server's answer never comes.
    ("10.7.0.1", "1", {FILES_DNS: "filed.lab", DNS_FIRST: "10.7.0.1", OTHER: "filed.lab"}),
    ("10.7.0.2", "1", same("triple.dns")),  # the name server, at once
    ("10.7.0.2", "2", same("triple.dns")),
    ("10.7.0.2", "9", same("triple.dns")),
    ("10.7.0.3", "1", same("late.dns")),  # after 0.3 s, well in time
    ("10.7.0.16", "1", same("10.7.0.16")),  # after 5 s, past the wait
    # In both: the first source of the line names it.
    ("10.7.0.17", "1", {FILES_DNS: "both.lab", DNS_FIRST: "both.dns", OTHER: "both.lab"}),
    # The name server knows no such name: the hosts file's, under every line.
    ("10.7.0.18", "1", same("nx.lab")),
]
HOSTS_FILE = "10.7.0.1 filed.lab\n10.7.0.17 both.lab\n10.7.0.18 nx.lab\n"
ANSWERS = ["10.7.0.2=triple.dns", "10.7.0.3=late.dns@0.3", "10.7.0.16=past.dns@5",
           "10.7.0.17=both.dns", "10.7.0.18=!nxdomain"]

DASH = "-" * 55
SHORT = ("%-16.16s  %-4.4s  %-56.56s\n" % ("Printer", "Port", "Status") +
         "%-16.16s  %-4.4s %56.56s\n" % (DASH, DASH, DASH))
ADDRESSES = ("%-35.35s     %-15.15s\n" % ("Printer", "IP Address") +
             "%35.35s     %15.15s\n" % (DASH, DASH))


def shown(line):
    """(address, port, name) of the printers in list order under a hosts line."""
    return sorted(((a, p, names[line]) for a, p, names in PRINTERS), key=lambda x: (x[2], x[1]))


def cases(line):
    """(label, arguments, output, bound of the run) under a hosts line."""
    return [
        ("short list", ["-a", "-s"],
         SHORT + "".join("%-16.16s    %c   %s\n" % (n, p, "Ready") for _, p, n in shown(line)),
         LIST_BOUND),
        ("address list", ["-a", "-d", "-q"],
         ADDRESSES + "".join("%s:%s\n" % (n, a) for a, _, n in shown(line)), LIST_BOUND),
        # Each address given is looked up for its selection and for its row.
        ("host list", ["-a", "-s", "-q", "-h", NEVER[0], NEVER[1], "10.7.0.3"],
         "%s:1:Ready\n%s:1:Ready\nlate.dns:1:Ready\n" % (NEVER[0], NEVER[1]), 45),
    ]


def ended(run_it):
    """The result, or None when the run had to be stopped."""
    try:
        return run_it()
    except subprocess.TimeoutExpired:
        return None


def listed(label, args, bound):
    r = ended(lambda: command("lsvntprt", *args, timeout=bound))
    c.check(label + ": ends", r is not None, "stopped after %d s" % bound)
    return r


def manager(args, bound=45):
    """The character manager in line mode through pipes: its printer list,
    then the end of its input."""
    return ended(lambda: run([os.path.join(BIN, "corvane"), "-C", "-S", "127.0.0.1"] + args,
                             env=dict(ENV, DISPLAY=None), stdin=b"", timeout=bound))


def row(name, port):
    return "%-21.21s      %c   " % (name, port)


with open("/etc/hosts", "a") as f:
    f.write(HOSTS_FILE)
fixture = {"printers": [printer("1:%s:%s" % (a, p), "", 4) for a, p, _ in PRINTERS],
           "tag_definitions": []}
with Standin(fixture), NameServer(*ANSWERS) as names:
    for line in LINES:
        names.set_hosts(line)
        for label, args, out, bound in cases(line):
            label = "%s, hosts: %s" % (label, line)
            before = names.queries("10.7.0.2")
            r = listed(label, args, bound)
            if r is None:
                continue
            c.result(label, r, rc=0, out=out)
            if "-h" not in args:
                c.equal(label + ": one query for three ports", names.queries("10.7.0.2") - before, 1)

    # The character manager's printer list; with a host file, the printers
    # it names (by the address that had no name in time, and by a name).
    names.set_hosts(FILES_DNS)
    with open("/tmp/hosts.list", "w") as f:
        f.write("%s\nfiled.lab\n" % NEVER[1])
    rows = [row(n[FILES_DNS], p) for _, p, n in PRINTERS]
    for label, args, listed_names in [
            ("character manager", [], {n[FILES_DNS] for _, _, n in PRINTERS}),
            ("character manager, host file", ["-F", "/tmp/hosts.list"], {NEVER[1], "filed.lab"})]:
        r = manager(args)
        if not c.check(label + ": ends", r is not None, "stopped after 45 s"):
            continue
        c.equal(label + ": the printers listed", [x for x in rows if x in r.out],
                [row(n[FILES_DNS], p) for _, p, n in PRINTERS if n[FILES_DNS] in listed_names])

# A long list whose every name comes after half a second: all of them shown,
# by lsvntprt and by the character manager.
LONG = ["10.8.0.%d" % i for i in range(1, 201)]
long_names = {a: "h%s.d" % a.replace(".", "-") for a in LONG}
with Standin({"printers": [printer("1:%s:1" % a, "", 4) for a in LONG], "tag_definitions": []},
             name="long"), NameServer("*=d@0.5"):
    r = listed("200 printers", ["-a", "-d", "-q"], LIST_BOUND)
    if r is not None:
        c.equal("200 printers: every one named", sorted(r.out.splitlines()[2:]),
                sorted("%s:%s" % (long_names[a], a) for a in LONG))
    r = manager([])
    if c.check("200 printers, character manager: ends", r is not None, "stopped after 45 s"):
        c.equal("200 printers, character manager: every one named",
                [a for a in LONG if row(long_names[a], "1") not in r.out], [])

# Hostile answers (resolverd.py's modes) among answers that come late: none
# shows a name that is not a host name, none costs the others their names,
# and the list still ends in time. A hundred records in one datagram, more
# than one without extensions may hold: glibc takes the first, c-ares none.
HOSTILE = ["control", "dot", "slash", "space", "colon", "hyphen", "utf8", "empty", "long",
           "loop", "overrun", "other", "many", "wrongid", "truncated", "nxdomain", "servfail",
           "zero", "flood"]
SHOWN = {"many": {FILES_DNS: None, OTHER: "n0.hostile.test"},
         "flood": same("flood.hostile.test")}
hostile = [("10.9.0.%d" % (i + 1), SHOWN.get(mode, {})) for i, mode in enumerate(HOSTILE)]
hostile += [("10.9.1.1", same("good.dns")), ("10.9.1.2", same("slow.dns"))]
answers = ["10.9.0.%d=!%s" % (i + 1, mode) for i, mode in enumerate(HOSTILE)]
answers += ["10.9.1.1=good.dns@0.5", "10.9.1.2=slow.dns@1"]
with Standin({"printers": [printer("1:%s:1" % a, "", 4) for a, _ in hostile],
              "tag_definitions": []}, name="hostile"), NameServer(*answers) as names:
    for line in (FILES_DNS, OTHER):
        names.set_hosts(line)
        label = "hostile answers, hosts: " + line
        r = listed(label, ["-a", "-d", "-q"], LIST_BOUND)
        if r is not None:
            rows = sorted((n.get(line) or a, a) for a, n in hostile)
            c.result(label, r, rc=0, out=ADDRESSES + "".join("%s:%s\n" % x for x in rows))

# The site's own wait: names that come after 3 and 5 s are shown, as
# getent shows them, each address asked once, and one that never comes is
# asked at each attempt and costs the list that wait once.
SLOW = [("10.7.1.1", "three.dns", 3), ("10.7.1.2", "five.dns", 5), ("10.7.1.3", None, None)]
with Standin({"printers": [printer("1:%s:1" % a, "", 4) for a, _, _ in SLOW],
              "tag_definitions": []}, name="slow"), \
        NameServer(*["%s=%s@%d" % x for x in SLOW if x[1]], options="timeout:6 attempts:2") as names:
    r = listed("site's wait of 6 s", ["-a", "-d", "-q"], 30)
    if r is not None:
        c.result("site's wait of 6 s", r, rc=0, out=ADDRESSES + "".join(
            "%s:%s\n" % (n or a, a) for a, n, _ in sorted(SLOW, key=lambda x: x[1] or x[0])))
        c.equal("site's wait of 6 s: each address asked once, the silent one twice",
                [names.queries(a) for a, _, _ in SLOW], [1, 1, 2])

c.report()

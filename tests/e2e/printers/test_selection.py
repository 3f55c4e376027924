#!/usr/bin/env python3
"""Printer selection: "-h" (host specifications with communities and name,
a host given twice, whole host names), "-F" (a file of hosts), "-G" (one
print server, with or without its port), "-v" (a printer view file saved
and read back, never overwritten, looked for in the working directory when
the home directory has none of that name, one message for one that cannot
be used) and the "-D" preselection of the interactive list and change
commands (a printer the server lacks is added for root only)."""
import os

from printers import (BIN, ENV, WORK, Checker, Standin, after_connect, command, driver, name_hosts,
                      printer, run, tag)

c = Checker()
name_hosts()

HOME = os.path.join(WORK, "home")
UID = "4242"
with open("/etc/passwd", "a") as f:
    f.write("viewer:x:%s:%s::%s:/bin/sh\n" % (UID, UID, HOME))
with open("/etc/group", "a") as f:
    f.write("viewer:x:%s:\n" % UID)
os.makedirs(HOME, exist_ok=True)
os.chown(HOME, int(UID), int(UID))

FIXTURE = {
    "printers": [printer("1:10.2.0.1:1", "alpha", 4, tags={}),
                 printer("1:10.2.0.2:2", "beta", 9, tags={"4/0": [["pname", "Beta"]]}),
                 printer("1:10.2.0.3:1", "gamma", 1)],
    "print_servers": [{"address": "10.2.0.1", "type": 4, "model": 1005, "features": 0x80,
                       "tags": {"5/0": [["aname", "Alpha adapter"]]}},
                      {"address": "10.2.0.6", "type": 1, "model": 8, "features": 0x80,
                       "tags": {"5/0": [["aname", "Zeta adapter"]]}}],
    "tag_definitions": [tag(4, 0, "pname", "Printer name", 3, min=0, max=20),
                        tag(5, 0, "aname", "Adapter name", 3, min=0, max=20)],
}


def ip_list(r):
    """The hosts of an address list, colon form."""
    return [line.split(":")[0] for line in r.out.splitlines()[2:] if ":" in line]


def lines_of(r, what):
    return [line.split(" ", 1)[1] for line in r.out.splitlines() if line.startswith(what + " ")]


with Standin(FIXTURE) as s:
    # "-h": known printers by name or address, one new printer with its
    # communities and name (the server adds it), whole host names only.
    r = command("lsvntprt", "-a", "-q", "-d", "-h", "alpha.lab", "10.2.0.2:2",
                "10.2.0.6::pubz:wrz:zed")
    c.result("-h", r, rc=0)
    # Shown in the order their entries came back.
    c.equal("-h: printers", sorted(ip_list(r)), ["alpha.lab", "beta.lab", "zeta.lab"])
    adds = [d for cmd, sub, d in s.requests() if (cmd, sub) == (1, 3)]
    c.check("-h: new printer added with its fields",
            len(adds) >= 1 and adds[-1][6:] == b"\x03zed\x00\x04pubz\x00\x03wrz\x00", adds)
    c.check("-h: added message", "Printer zed Port 1 Was Added Successfully.\n" in r.err, r)
    r = command("lsvntprt", "-a", "-L", "-h", "10.2.0.6")
    c.result("-h: the new printer's record", r, rc=0, out="10.2.0.6:1:pubz:wrz:zed\n")

    r = command("lsvntprt", "-a", "-q", "-d", "-h", "alpha.lab", "10.2.0.1")
    c.equal("-h: the same printer twice", ip_list(r), ["alpha.lab"])
    c.check("-h: message 230", "The Corvane Client is already registered for printer host "
            "10.2.0.1:1.\n" in r.err, r)
    r = command("lsvntprt", "-a", "-q", "-d", "-h", "alpha")
    c.result("-h: no partial host names", r, rc=255)
    c.check("-h: unknown host", "ERROR: Unknown hostname alpha:1.\n" in r.err, r)
    r = command("lsvntprt", "-a", "-q", "-d", "-hbeta.lab:2")
    c.equal("-h joined to its host", ip_list(r), ["beta.lab"])

    # "-F": a file of host specifications.
    hosts = os.path.join(WORK, "hosts.txt")
    with open(hosts, "w") as f:
        f.write("gamma.lab   \n\n10.2.0.2:2\t\n")
    r = command("lsvntprt", "-a", "-q", "-d", "-F", hosts)
    c.result("-F", r, rc=0)
    c.equal("-F: printers", ip_list(r), ["gamma.lab", "beta.lab"])
    # A file name is outside text: a line feed in it stays on the message's
    # line, written out.
    r = command("lsvntprt", "-a", "-q", "-d", "-F", "no\nhosts")
    c.check("-F: a line feed in the file's name", "ERROR: Could not open file: no\\x0ahosts\n" in r.err,
            r)

    # "-G": the print server alone (every port of a multi-port one), or one
    # of its ports. A user without privilege sees the ports the server has
    # and adds none.
    adds_before = [d for cmd, sub, d in s.requests() if (cmd, sub) == (1, 3)]
    r = driver("select", "corvane", "-G", "alpha.lab", user=UID)
    c.equal("-G by a user: shown", lines_of(r, "shown"), ["alpha.lab:1"])
    c.equal("-G by a user: nothing added",
            [d for cmd, sub, d in s.requests() if (cmd, sub) == (1, 3)], adds_before)
    r = driver("select", "corvane", "-G", "alpha.lab")
    c.equal("-G: shown", lines_of(r, "shown"), ["alpha.lab:1", "alpha.lab:2", "alpha.lab:9"])
    # The further ports were added to the server and are known from then on.
    c.equal("-G: all", lines_of(r, "all"), ["alpha.lab:1", "alpha.lab:2", "alpha.lab:9"])
    r = driver("select", "corvane", "-G", "alpha.lab:1")
    c.equal("-G with a port: shown", lines_of(r, "shown"), ["alpha.lab:1"])
    r = command("lsvntprt", "-a", "-q", "-d", "-G", "beta.lab:2")
    c.equal("-G for lsvntprt", ip_list(r), ["beta.lab"])
    r = driver("select", "corvane", "-G")
    c.equal("-G without a value", (r.rc, r.out), (255, "ERROR!\n"))

    # "-v": a view saved and read back, by its owner (never root's home).
    office = os.path.join(HOME, ".corvane", "office")
    r = driver("save", "office", "10.2.0.3:1", "10.2.0.1:1", user=UID)
    c.check("view saved", os.path.exists(office) and "has been created" in r.err, r)
    c.equal("view directory mode", oct(os.stat(os.path.dirname(office)).st_mode & 0o777), "0o700")
    c.equal("view file", open(office).read(),
            "QVprtView\nVER 1.00\nSERVER=localhost\nNICKNAME=\n10.2.0.1:1\n10.2.0.3:1\n")
    r = driver("select", "corvane", "-v", "office", user=UID)
    c.equal("-v: shown", lines_of(r, "shown"), ["alpha.lab:1", "gamma.lab:1"])
    c.check("-v: every printer known", "beta.lab:2" in lines_of(r, "all"), r)
    c.equal("-v stays in the arguments", lines_of(r, "left"), ["-v", "office"])
    r = driver("save", "office", "10.2.0.2:2", user=UID)
    c.check("existing view not overwritten", "already exists" in r.out and
            "has not been created" in r.err, r)
    c.check("existing view unchanged", "10.2.0.2" not in open(office).read(), office)
    # A view the home directory does not hold is looked for in the working
    # directory, for root as for any user.
    cwd = os.path.join(WORK, "cwd")
    os.makedirs(cwd, exist_ok=True)
    with open(os.path.join(cwd, "local"), "w") as f:
        f.write("QVprtView\nVER 1.00\nSERVER=x\nNICKNAME=\n10.2.0.2:2\n")
    r = driver("select", "corvane", "-v", "local", user=UID, cwd=cwd)
    c.equal("-v from the working directory", lines_of(r, "shown"), ["beta.lab:2"])
    r = driver("select", "corvane", "-v", "local", cwd=cwd)
    c.equal("-v from the working directory for root", lines_of(r, "shown"), ["beta.lab:2"])
    # The installed full manager on a line terminal: a view file that cannot
    # be used is reported once (the server choice and the printer selection
    # both read it), naming the path tried last; every printer is then shown.
    with open(os.path.join(cwd, "broken"), "w") as f:
        f.write("QVprtView\nVER 1.0\nSERVER=x\n")
    for what, name, message in (
            ("missing", "nowhere", "ERROR: Could not open file: nowhere\n"),
            ("invalid", "broken", "The printer view file, broken, is invalid.\n"),
            ("with a line feed", "no\nwhere", "ERROR: Could not open file: no\\x0awhere\n")):
        r = run([os.path.join(BIN, "corvane"), "-S", "127.0.0.1", "-v", name], env=ENV,
                stdin=b"e\n", cwd=cwd, user=UID)
        c.result(f"corvane -v {what}", r, rc=0)
        c.equal(f"corvane -v {what}: one message", r.err.count(message), 1)
        c.check(f"corvane -v {what}: every printer shown",
                all(n in r.out for n in ("alpha", "beta", "gamma")), r)
    r = driver("select", "corvane", "-v", user=UID)
    c.check("-v without a value", "The -v flag requires an arguement." in r.out, r)

    # "-D": the interactive commands start on the chosen printer's area.
    r = driver("interactive", "lsvntprt", "-p", "-h", "10.2.0.2:2")
    c.check("-D -p: printer area", "area beta.lab\n" in r.out, r)
    r = driver("interactive", "chvntprt", "-h", "alpha.lab")
    c.check("-D: print-server area", "area alpha.lab\n" in r.out, r)
    r = driver("interactive", "lsvntprt", "-h", "10.2.0.6")
    c.check("-D: unknown print server added first", "area zeta.lab\n" in r.out, r)
    # An ordinary user reaches the server's printers and adds none.
    for args, area in [(["-p", "-h", "10.2.0.2:2"], "area beta.lab\n"),
                       (["-h", "delta.lab"], None)]:
        before = len(s.requests())
        r = driver("interactive", "lsvntprt", *args, user=UID)
        if area:
            c.check("-D %s, ordinary user: area" % args, area in r.out, r)
        else:
            c.check("-D %s, ordinary user: unknown host" % args, "area" not in r.out and
                    "ERROR: Unknown hostname delta.lab:1.\n" in r.err, r)
        c.equal("-D %s, ordinary user: nothing added" % args,
                [x for x in s.pairs()[before:] if x == (1, 3)], [])

# A slow server: the full manager asks for the server's printer list while
# the load's first replies come in, and the status reports that arrive
# during that wait neither end the load early nor time it out.
with Standin(FIXTURE, "--delay-for", "1/2:1", "--delay-for", "1/1:2") as s:
    r = driver("select", "corvane", "-v", "local", cwd=cwd)
    c.result("-v, slow server", r, rc=0)
    c.equal("-v, slow server: shown", lines_of(r, "shown"), ["beta.lab:2"])
    c.check("-v, slow server: no time-out", "Timeout" not in r.err, r)

c.report()

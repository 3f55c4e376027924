#!/usr/bin/env python3
"""lsvntprt against the server stand-in: every listing form (long with
header, short, addresses, colon form, file form, printer records, verbose
with the print server's tag groups), a printer whose status does not come
(offline), a print-server type that is not valid (its error line and no
row), communities only for privileged users, no selected printer (message
661 and -1), a printer list whose count is below the addresses that follow
(the counted printers are listed) and one whose count is above them (the
list is said to be malformed, and -1)."""
import os

from printers import (CONNECTED, REG_STATUS, WORK, Checker, Standin, after_connect, command,
                      name_hosts, printer, tag)
from cells import make_latin1_locale  # noqa: E402

c = Checker()
name_hosts()

DASH = "-" * 55
RULE = "=" * 79
NO_HOSTS = "A list of hosts needs to be specified with the -h flag.\n"

PRINTERS = [
    printer("1:10.2.0.1:1", "alpha", 4),
    printer("1:10.2.0.2:2", "beta", 2, statuses=[{"kind": 1, "code": 15}, {"kind": 1, "code": 15}]),
    printer("1:10.2.0.3:1", "gamma", 21, features=0),
    printer("1:10.2.0.4:9", "delta", 11, statuses=[{"kind": 0, "event": 4096},
                                                   {"kind": 0, "event": 4096}]),
    printer("1:10.2.0.5:1", "eps", 12),
]

GROUP0 = [["adapter_name", "Hall adapter"], ["level", 200], ["offset", -3], ["ports", 3],
          ["speed", -100000], ["bytes", 4000000000], ["gateway", "10.2.0.2"], ["mode", 2],
          ["serialno", 100000], ["width", 7], ["protocols", 5], ["lmask", 2147483649],
          ["wmask", 3], ["element", 1], ["end", ""], ["about", ""]]
DEFS = [
    tag(5, 0, "adapter_name", "Adapter name", 3, min=0, max=40),
    tag(5, 0, "level", "Level", 4),
    tag(5, 0, "offset", "Offset", 5, min=-10, max=10),
    tag(5, 0, "ports", "Ports", 6, min=1, max=3),
    tag(5, 0, "speed", "Speed", 7, min=-200000, max=200000),
    tag(5, 0, "bytes", "Bytes", 8, min=0, max=4294967295),
    tag(5, 0, "gateway", "Gateway", 9),
    tag(5, 0, "mode", "Mode", 11, items=[[1, "Slow"], [2, "Fast"]]),
    tag(5, 0, "serialno", "Serial", 12, items=[[1, "One"], [100000, "Many"]]),
    tag(5, 0, "width", "Width", 13, items=[[1, "Narrow"]]),
    tag(5, 0, "protocols", "Protocols", 14, items=[[1, "TCP/IP"], [2, "IPX"], [3, "AppleTalk"]]),
    tag(5, 0, "lmask", "Long mask", 15, items=[[1, "low"], [32, "high"], [2, "two"]]),
    tag(5, 0, "wmask", "Word mask", 16, items=[[1, "a"], [2, "b"]]),
    tag(5, 0, "element", "Element", 17, access=1),
    tag(5, 0, "end", "End", 18, access=1),
    tag(5, 0, "about", "About", 1, access=1, area=4),
    tag(5, 4, "g4", "MSG#459", 3, min=0, max=9),
    tag(5, 5, "g5", "Five", 4),
    tag(5, 6, "g6", "Six", 4),
    tag(5, 7, "g7", "Seven", 4),
    tag(5, 2, "g2", "Two", 4),
]
SERVER_TAGS = {"5/0": GROUP0, "5/4": [["g4", "four"]], "5/5": [["g5", 5]], "5/6": [["g6", 6]],
               "5/7": [["g7", 7]], "5/2": [["g2", 2]]}
FIXTURE = {"printers": PRINTERS, "tag_definitions": DEFS,
           "print_servers": [{"address": "10.2.0.1", "tags": SERVER_TAGS},
                             {"address": "10.2.0.5", "tags": SERVER_TAGS}]}


def long_line(host, address, port, card, status):
    return "%-16.16s  %-15.15s   %c   %-14.14s  %-26.26s\n" % (host, address, port, card, status)


LONG_HEADER = ("%-16.16s  %-15.15s  %-4.4s %-14.14s  %-26.26s\n" % (
    "Printer", "IP Address", "Port", "Card", "Status") +
    "%16.16s  %15.15s  %4.4s %14.14s  %26.26s\n" % (DASH, DASH, DASH, DASH, DASH))
ROWS = [("alpha.lab", "10.2.0.1", "1", "Vantrel Halvern JQe Serial", "Ready"),
        ("beta.lab", "10.2.0.2", "2", "Halvern JQ", "Short paper"),
        ("delta.lab", "10.2.0.4", "9", "DVC Print Server", "Down"),
        ("eps.lab", "10.2.0.5", "1", "Tektronix Print Server", "Ready")]


def verbose_block(host, port, status, groups):
    out = RULE + "\n" + "%-45.45s%s\n" % ("Printer", host) + "%-45.45s%c\n" % ("Port", port)
    out += "%-45.45s%s\n\n" % ("Status", status)
    for lines in groups:
        out += "".join(lines) + "\n"
    return out + RULE + "\n\n"


GROUP0_LINES = ["%-45.45s%s\n" % ("Adapter name", "Hall adapter"), "%-45.45s%u\n" % ("Level", 200),
                "%-45.45s%d\n" % ("Offset", -3), "%-45.45s%u\n" % ("Ports", 3),
                "%-45.45s%d\n" % ("Speed", -100000), "%-45.45s%u\n" % ("Bytes", 4000000000),
                "%-45.45s%s\n" % ("Gateway", "beta.lab"), "%-45.45s%s\n" % ("Mode", "Fast"),
                "%-45.45s%s\n" % ("Serial", "Many"),
                "%-45.45s%s\n" % ("Protocols", "TCP/IP | AppleTalk"),
                "%-45.45s%s\n" % ("Long mask", "low | high"), "%-45.45s%s\n" % ("Word mask", "a | b"),
                "\n"]

with Standin(FIXTURE) as s:
    # The long list of every printer: sorted by name, with header.
    r = command("lsvntprt")
    # Sorted by label: alpha, beta, delta, eps, gamma.
    want = LONG_HEADER + "".join(long_line(*row) for row in ROWS)
    want += "Unable to register with server for status!\n"
    c.result("long list", r, rc=0, out=want, err=CONNECTED.format("lsvntprt"))
    # Every status registration is undone again.
    pairs = s.pairs()
    c.equal("registrations undone", pairs.count((3, 5)), pairs.count((3, 6)))

    r = command("lsvntprt", "-a", "-l")
    c.result("-l is the long list", r, rc=0, out=want)

    r = command("lsvntprt", "-a", "-q", "-h", "10.2.0.1")
    c.result("colon form, one host", r, rc=0,
             out="alpha.lab:10.2.0.1:1:Vantrel Halvern JQe Serial:Ready\n")

    r = command("lsvntprt", "-a", "-s")
    c.result("short list", r, rc=0, out=(
        "%-16.16s  %-4.4s  %-56.56s\n" % ("Printer", "Port", "Status") +
        "%-16.16s  %-4.4s %56.56s\n" % (DASH, DASH, DASH) +
        "".join("%-16.16s    %c   %s\n" % (row[0], row[2], row[4]) for row in ROWS)))

    r = command("lsvntprt", "-a", "-s", "-q")
    c.result("short list, colon form", r, rc=0,
             out="".join("%s:%c:%s\n" % (row[0], row[2], row[4]) for row in ROWS))

    hosts = [row[:2] for row in ROWS] + [("gamma.lab", "10.2.0.3")]
    ip_header = ("%-35.35s     %-15.15s\n" % ("Printer", "IP Address") +
                 "%35.35s     %15.15s\n" % (DASH, DASH))
    r = command("lsvntprt", "-a", "-d")
    c.result("address list", r, rc=0,
             out=ip_header + "".join("%-35.35s     %s\n" % h for h in hosts))
    r = command("lsvntprt", "-a", "-q", "-d")
    c.result("address list, colon form", r, rc=0,
             out=ip_header + "".join("%s:%s\n" % h for h in hosts))

    r = command("lsvntprt", "-a", "-f")
    c.result("file list", r, rc=0, out=(
        ":alpha.lab:10.2.0.1:1:Vantrel Halvern JQe:\n"
        ":beta.lab:10.2.0.2:2:Vantrel Halvern JQ:\n"
        ":delta.lab:10.2.0.4:9:DVC Print Server:\n"
        ":eps.lab:10.2.0.5:1:Tektronix Print Server:\n"))
    c.equal("file list: invalid type", after_connect(r, "lsvntprt"),
            "ERROR: gamma.lab is an invalid print server. Type is: Unknown print server\n")

    order = [(1, "1", "alpha"), (2, "2", "beta"), (4, "9", "delta"), (5, "1", "eps"),
             (3, "1", "gamma")]
    r = command("lsvntprt", "-a", "-L")
    c.result("printer records (root)", r, rc=0, out="".join(
        "10.2.0.%d:%s:pub-%s:wr-%s:%s\n" % (n, port, name, name, name) for n, port, name in order))
    r = command("lsvntprt", "-a", "-L", user="65534")
    c.result("printer records (unprivileged)", r, rc=0, out="".join(
        "10.2.0.%d:%s:********:********:%s\n" % (n, port, name) for n, port, name in order))
    c.check("no community for unprivileged users", "pub-" not in r.out and "wr-" not in r.out, r)

    # Verbose: status and every tag group of a Halvern print server.
    before = len(s.requests())
    r = command("lsvntprt", "-a", "-v", "-h", "10.2.0.1")
    c.result("verbose list", r, rc=0, out=verbose_block(
        "alpha.lab", "1", "Ready", [GROUP0_LINES, ["%-45.45s%s\n" % ("Printer", "four")],
                                    ["%-45.45s%u\n" % ("Five", 5)], ["%-45.45s%u\n" % ("Six", 6)],
                                    ["%-45.45s%u\n" % ("Seven", 7)], ["%-45.45s%u\n" % ("Two", 2)]]))
    c.equal("verbose list: stderr", after_connect(r, "lsvntprt"), "ADAPTER is 4\n")
    groups = [d[6] for cmd, sub, d in s.requests()[before:] if (cmd, sub) == (5, 240)]
    c.equal("verbose list: groups asked", groups, [0, 4, 5, 6, 7, 2])
    # Another maker's print server: group 0 only; a printer that is down: none.
    before = len(s.requests())
    r = command("lsvntprt", "-a", "-v", "-h", "10.2.0.5", "10.2.0.4:9")
    groups = [d[6] for cmd, sub, d in s.requests()[before:] if (cmd, sub) == (5, 240)]
    c.equal("verbose list: foreign and down print servers", groups, [0])
    c.check("verbose list: down printer", "%-45.45s%s\n" % ("Status", "Down") in r.out, r)

    # No printer selected.
    r = command("lsvntprt", "-a", "-l", "-h")
    c.result("no printer selected (long)", r, rc=255, out=NO_HOSTS)
    r = command("lsvntprt", "-a", "-f", "-h")
    c.result("no printer selected (file)", r, rc=255, out=NO_HOSTS)
    r = command("lsvntprt", "-l", "-v")
    c.result("list type taken from the first list option", r, rc=255, out="")
    c.check("left-over flag reported", "the following flags are not known" in r.err, r)

# A printer whose status never comes is listed as offline, within bounds.
slow = {"printers": [printer("1:10.2.0.6:1", "zeta", 1, delay={"3/5": 60})],
        "tag_definitions": []}
with Standin(slow, name="slow") as s:
    r = command("lsvntprt", "-a", "-s", "-q", timeout=90)
    c.result("status never reported: offline", r, rc=0, out="zeta.lab:1:offline\n")

# Another printer on view keeps reporting while the verbose list waits for
# a slow print server's tag groups: every group still lands in its block.
READY = {"kind": 1, "code": 0}
busy = {"printers": [printer("1:10.2.0.1:1", "alpha", 1),
                     printer("1:10.2.0.5:1", "eps", 12, statuses=[READY] * 200)],
        "tag_definitions": [tag(5, 0, "aname", "Adapter name", 3, min=0, max=20),
                            tag(5, 4, "g4", "Four", 4)],
        "print_servers": [{"address": "10.2.0.1", "tags": {"5/0": [["aname", "A"]],
                                                           "5/4": [["g4", 4]]}},
                          {"address": "10.2.0.5", "tags": {"5/0": [["aname", "E"]]}}]}
with Standin(busy, "--delay-for", "5/240:0.4", "--update-interval", "0.05", name="busy") as s:
    r = command("lsvntprt", "-a", "-v", "-h", "10.2.0.1", "10.2.0.5")
    c.result("verbose list among other reports", r, rc=0, out=verbose_block(
        "alpha.lab", "1", "Ready", [["%-45.45s%s\n" % ("Adapter name", "A")],
                                    ["%-45.45s%u\n" % ("Four", 4)], [], [], [], []]) +
        verbose_block("eps.lab", "1", "Ready", [["%-45.45s%s\n" % ("Adapter name", "E")]]))

# Control characters from the server and the print server are made visible.
control = {"printers": [printer("1:10.2.0.6:1", "ze\x1b[2Jta", 15, community="p\x07b")],
           "tag_definitions": [tag(5, 0, "aname", "Name\x1b[1m", 3, min=0, max=20),
                               tag(5, 0, "mode", "Mode", 11, items=[[1, "F\x1bc"]])],
           "print_servers": [{"address": "10.2.0.6",
                              "tags": {"5/0": [["aname", "A\rB"], ["mode", 1]]}}]}
with Standin(control, name="control") as s:
    r = command("lsvntprt", "-a", "-L")
    c.result("printer records: control characters", r, rc=0,
             out="10.2.0.6:1:p\\x07b:wr-ze\\x1b[2Jta:ze\\x1b[2Jta\n")
    r = command("lsvntprt", "-a", "-v")
    c.result("verbose list: control characters", r, rc=0, out=verbose_block(
        "zeta.lab", "1", "Ready", [["%-45.45s%s\n" % ("Name\\x1b[1m", "A\\x0dB"),
                                   "%-45.45s%s\n" % ("Mode", "F\\x1bc")], [], [], [], [], []]))

# A printer record reads back as a host specification ("-F" here): a ":"
# or a backslash of a community or name is no separator and no escape, in
# every locale the record's form depends on. Read back against a server
# that lacks the printer, which root adds with the record's fields.
LATIN1 = make_latin1_locale()
E = "\u00e9".encode("utf-8").decode("latin-1")  # "é" in UTF-8, as the stand-in sends bytes
colons = {"printers": [printer("1:10.2.0.6:1", "ze:ta\\", 15, community="pu:b\\x" + E,
                               community_write="w:\\x3a:")],
          "tag_definitions": []}
lacking = {"printers": [], "tag_definitions": [],
           "print_servers": [{"address": "10.2.0.6", "type": 1, "model": 8, "features": 0x80,
                              "tags": {}}]}
records = {"C": "10.2.0.6:1:pu\\x3ab\\\\x\\xc3\\xa9:w\\x3a\\\\x3a\\x3a:ze\\x3ata\\\\\n",
           "C.UTF-8": "10.2.0.6:1:pu\\x3ab\\\\x\u00e9:w\\x3a\\\\x3a\\x3a:ze\\x3ata\\\\\n"
                      .encode("utf-8").decode("latin-1"),
           LATIN1: "10.2.0.6:1:pu\\x3ab\\\\x" + E + ":w\\x3a\\\\x3a\\x3a:ze\\x3ata\\\\\n"}
for locale, record in records.items():
    env = {"LC_CTYPE": locale}
    with Standin(colons, name="colons") as s:
        r = command("lsvntprt", "-a", "-L", env=env)
        c.result(f"{locale}: record of a community and name with \":\" and \"\\\"", r, rc=0,
                 out=record)
    hosts = os.path.join(WORK, "records.txt")
    with open(hosts, "w", encoding="latin-1") as f:
        f.write(r.out)
    with Standin(lacking, name="lacking") as s:
        r = command("lsvntprt", "-a", "-q", "-d", "-F", hosts, env=env)
        adds = [d for cmd, sub, d in s.requests() if (cmd, sub) == (1, 3)]
        fields = ("ze:ta\\", "pu:b\\x" + E, "w:\\x3a:")
        wire = b"".join(bytes([len(f)]) + f.encode("latin-1") + b"\0" for f in fields)
        c.check(f"{locale}: the record read back adds the printer with its fields",
                len(adds) == 1 and adds[0][6:] == wire, (adds, r))

# A server with no printers.
with Standin({"printers": [], "tag_definitions": []}, name="empty") as s:
    r = command("lsvntprt")
    c.result("server without printers", r, rc=255, out=NO_HOSTS)

# Ten printers under a count of 0 or 1: the list is the printers it counts,
# listed as from a server that holds only those. Under a count of 15: neither
# a time-out nor a list of as many as the count, but a malformed list.
MALFORMED = ("\nThe printer list the Corvane server sent is malformed: its count of printers\n"
             "does not match the printers that follow. Please check with your administrator\n"
             "that the server is working correctly.\n")
ten = {"printers": [printer("1:10.2.3.%d:1" % i, "p%d" % i, 4) for i in range(1, 11)],
       "tag_definitions": []}
for count in (0, 1):
    with Standin(dict(ten, printers=ten["printers"][:count]), name="only%d" % count):
        want = command("lsvntprt", "-a", "-d")
    with Standin(ten, "--list-count", str(count), name="count%d" % count):
        r = command("lsvntprt", "-a", "-d")
        c.result("ten printers under a count of %d: the counted ones" % count, r, rc=want.rc,
                 out=want.out, err=want.err)
with Standin(ten, "--list-count", "15", name="count15"):
    r = command("lsvntprt", "-a", "-d")
    c.result("ten printers under a count of 15", r, rc=255, out="",
             err=CONNECTED.format("lsvntprt") + MALFORMED)

c.report()

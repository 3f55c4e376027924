#!/usr/bin/env python3
"""The network device form with a management server named: mkvntdev asks
the server for the print-server type (the server adds a print server it
does not know yet, with the form's communities), and the port choice of a
multi-port server has the server learn the printer at the chosen port."""
import os

from printers import SRC, Checker, Standin, command, printer, run

c = Checker()
# Every program here is given the same local port (this test's own network
# namespace), as a host may give a later program the port of an earlier one:
# the stand-in's record tells their requests apart all the same.
with open("/proc/sys/net/ipv4/ip_local_port_range", "w") as f:
    f.write("40000 40000")
DEVICES = "/var/spool/corvane/vir_devices"
c.result("spooler started", run([os.path.join(SRC, "tests/lib/spooler.sh"), "start", "lprng"],
                                timeout=60), rc=0)

FIXTURE = {"tag_definitions": [],
           "printers": [printer("1:10.2.0.1:1", "known", 1)],
           "print_servers": [{"address": "10.2.0.7", "type": 4, "model": 8, "features": 0x80},
                             {"address": "10.2.0.8", "type": 3, "model": 8, "features": 0x80},
                             {"address": "10.2.0.9", "type": 11, "model": 8, "features": 0x80}]}


def lines(path):
    try:
        with open(path) as f:
            return set(f.read().splitlines())
    except OSError:
        return set()


def addresses(requests, pair):
    """"a.b.c.d:p" of every request of that pair, in order."""
    return ["%d.%d.%d.%d:%c" % (d[1], d[2], d[3], d[4], d[5]) for cmd, sub, d in requests
            if (cmd, sub) == pair]


with Standin(FIXTURE) as s:
    # (name, device, flags, status, device-file lines, entries asked, adds)
    cases = [
        ("known single-port server", "net1", ["-h", "10.2.0.1"], 0,
         {"network_host=10.2.0.1"}, ["10.2.0.1:1"], []),
        ("unknown multi-port server, port 2", "net2", ["-h", "10.2.0.7", "-p", "2"], 0,
         {"network_host=10.2.0.7", "veltor_ports=2"}, ["10.2.0.7:1", "10.2.0.7:2"],
         ["10.2.0.7:1", "10.2.0.7:2"]),
        ("multi-port server, port 9", "net3", ["-h", "10.2.0.7", "-p", "9"], 0,
         {"veltor_ports=9"}, ["10.2.0.7:1", "10.2.0.7:9"], ["10.2.0.7:9"]),
        ("multi-port server, port 1: no further question", "net4", ["-h", "10.2.0.7", "-p", "1"],
         0, {"veltor_ports=1"}, ["10.2.0.7:1"], []),
        ("JQe server: no serial port", "net5", ["-h", "10.2.0.8", "-p", "9"], 255, None,
         ["10.2.0.8:1"], ["10.2.0.8:1"]),
        ("unusable print server", "net6", ["-h", "10.2.0.9"], 255, None, ["10.2.0.9:1"],
         ["10.2.0.9:1"]),
    ]
    for name, device, flags, status, want, entries, adds in cases:
        before = len(s.requests())
        r = command("mkvntdev", "-c", "-d", device, "-net", *flags)
        new = s.requests()[before:]
        c.equal(name + ": status", r.rc, status)
        if want is None:
            c.check(name + ": no device", not os.path.exists(os.path.join(DEVICES, device)), r)
        else:
            c.check(name + ": device file", want <= lines(os.path.join(DEVICES, device)), r)
        c.equal(name + ": entries asked", addresses(new, (1, 2)), entries)
        c.equal(name + ": printers added", addresses(new, (1, 3)), adds)
    r = command("mkvntdev", "-c", "-d", "net7", "-net", "-h", "10.2.0.9")
    c.check("unusable print server: question text",
            "10.2.0.9 is an unknown print server type.\n" in r.err, r)
    # The add carries the form's communities (the built-in default here).
    add = [d for cmd, sub, d in s.requests() if (cmd, sub) == (1, 3)][0]
    c.equal("add: name and communities", add[6:],
            b"\x0810.2.0.7\x00\x06vamble\x00\x06vamble\x00")
c.report()

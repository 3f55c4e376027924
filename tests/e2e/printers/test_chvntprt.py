#!/usr/bin/env python3
"""chvntprt against the server stand-in: tags of every settable type are set
on the print servers of the host list (the values the server receives are
decoded from its log), out-of-range, read-only, mistyped and unknown values
are refused with their messages and nothing is sent for them, one reset
goes to each print server after its tags when "-R" is given or a tag that
needs a reset was set, and the command ends with -1 when anything failed."""
import struct

from printers import Checker, Standin, after_connect, command, name_hosts, printer, tag

c = Checker()
name_hosts()

OPTION = {"-c": "adpt_contact_name", "-l": "adpt_contact_loc", "-L": "adpt_vntlink_active",
          "-N": "adpt_ipx_active", "-A": "adpt_apple_active", "-P": "adpt_tcpip_active",
          "-B": "adpt_tcpip_bootp", "-t": "adpt_job_timeout", "-u": "adpt_LAA"}
ON_OFF = [[0, "Off"], [1, "On"]]

# Fixture A: strings, enumerations of three widths, a byte, an address, a
# ranged word, a read-only tag; an array in group 2.
DEFS_A = [
    tag(5, 1, "adpt_contact_name", "Contact", 3, min=0, max=20),
    tag(5, 1, "adpt_contact_loc", "Location", 3, min=2, max=10),
    tag(5, 2, "element", "Element", 17, access=1),
    tag(5, 2, "adpt_vntlink_active", "Vntlink", 11, items=ON_OFF),
    tag(5, 2, "end", "End", 18, access=1),
    tag(5, 2, "adpt_ipx_active", "IPX", 13, access=3, items=ON_OFF),
    tag(5, 2, "adpt_apple_active", "AppleTalk", 12, items=[[0, "Off"], [70000, "On"]]),
    tag(5, 3, "adpt_tcpip_active", "TCP/IP", 4),
    tag(5, 3, "adpt_tcpip_bootp", "BOOTP server", 9, access=4),
    tag(5, 3, "adpt_job_timeout", "Job timeout", 6, min=10, max=600),
    tag(5, 3, "adpt_LAA", "Address", 3, access=1, min=0, max=12),
]
TAGS_A = {"5/1": [["adpt_contact_name", "Nobody"], ["adpt_contact_loc", "Basement"]],
          "5/2": [["element", 1], ["adpt_vntlink_active", 0], ["end", ""],
                  ["adpt_ipx_active", 0], ["adpt_apple_active", 0]],
          "5/3": [["adpt_tcpip_active", 1], ["adpt_tcpip_bootp", "10.2.0.1"],
                  ["adpt_job_timeout", 60], ["adpt_LAA", "000000000000"]]}
# Fixture B: signed and unsigned numbers of two widths, a mask and an array
# end that cannot be set; no definition for adpt_LAA.
DEFS_B = [
    tag(5, 1, "adpt_contact_name", "Offset", 5, min=-10, max=10),
    tag(5, 1, "adpt_contact_loc", "Speed", 7, min=-100000, max=100000),
    tag(5, 1, "adpt_vntlink_active", "Counter", 8, min=0, max=4000000000),
    tag(5, 1, "adpt_ipx_active", "Protocols", 14, items=ON_OFF),
    tag(5, 1, "adpt_apple_active", "End", 18, access=2),
]
TAGS_B = {"5/1": [["adpt_contact_name", 0], ["adpt_contact_loc", 0], ["adpt_vntlink_active", 0],
                  ["adpt_ipx_active", 1], ["adpt_apple_active", ""]]}

PRINTERS = [printer("1:10.2.0.1:1", "alpha", 4), printer("1:10.2.0.2:1", "beta", 1)]


def fixture(defs, tags):
    return {"printers": PRINTERS, "tag_definitions": defs,
            "print_servers": [{"address": "10.2.0.1", "tags": dict(tags)},
                              {"address": "10.2.0.2", "tags": dict(tags)}]}


def decode_sets(requests, defs):
    """(print server, {name: value}) of every Set tag vars request."""
    widths = {3: "s", 4: 1, 5: 2, 6: 2, 7: 4, 8: 4, 9: "ip", 11: 1, 12: 4, 13: 2, 14: 1, 17: 1,
              18: "e"}
    out = []
    for command_, sub, d in requests:
        if (command_, sub) != (5, 241):
            continue
        host = ".".join(str(x) for x in d[1:5])
        p = 8 if d[7] == 0 else 10
        (n,) = struct.unpack(">H", d[p:p + 2])
        p += 2
        values = {}
        for _ in range(n):
            (index,) = struct.unpack(">H", d[p:p + 2])
            p += 2
            w = widths[defs[index]["type"]]
            if w == "s":
                length = d[p]
                value = d[p + 1:p + 1 + length].decode("latin-1")
                p += length + 2
            elif w == "ip":
                value = ".".join(str(x) for x in d[p:p + 4])
                p += 4
            elif w == "e":
                value = None
                p += 2
            else:
                value = int.from_bytes(d[p:p + w], "big", signed=defs[index]["type"] in (5, 7))
                p += w
            values[defs[index]["name"]] = value
        out.append((host, values))
    return out


def resets(requests):
    return [".".join(str(x) for x in d[1:5]) for cmd, sub, d in requests if (cmd, sub) == (5, 1)]


def chvntprt(standin, *args):
    """Runs the command; standin.new then holds the requests it made."""
    before = len(standin.requests())
    r = command("chvntprt", "-a", *args)
    standin.new = standin.requests()[before:]
    return r


with Standin(fixture(DEFS_A, TAGS_A), name="a") as s:
    # Every settable type, on two print servers; the access-3 tag brings one
    # reset per print server after its tags.
    r = chvntprt(s, "-c", "Front desk", "-l", "Hall 2", "-L", "On", "-N", "On", "-A", "On",
                 "-P", "0", "-B", "beta.lab", "-t", "600", "-h", "10.2.0.1", "10.2.0.2")
    c.result("every type", r, rc=0, out="")
    sets = decode_sets(s.new, DEFS_A)
    merged = {}
    for host, values in sets:
        merged.setdefault(host, {}).update(values)
    want = {"adpt_contact_name": "Front desk", "adpt_contact_loc": "Hall 2",
            "adpt_vntlink_active": 1, "adpt_ipx_active": 1, "adpt_apple_active": 70000,
            "adpt_tcpip_active": 0, "adpt_tcpip_bootp": "10.2.0.2", "adpt_job_timeout": 600}
    for host in ("10.2.0.1", "10.2.0.2"):
        got = {k: v for k, v in merged.get(host, {}).items() if k in want}
        c.equal("every type: values at " + host, got, want)
    c.equal("every type: eight sets per print server", len(sets), 16)
    c.equal("every type: one reset each, after the tags", resets(s.new), ["10.2.0.1", "10.2.0.2"])
    reqs = [(a, b) for a, b, _ in s.new]
    c.check("every type: reset after the last set",
            reqs.index((5, 1)) > max(i for i, x in enumerate(reqs[:reqs.index((5, 1))])
                                     if x == (5, 241)), reqs)
    c.check("every type: reset reported", "10.2.0.1 Print server successfully reset.\n" not in r.err
            and "alpha.lab Print server successfully reset.\n" in r.err, r)
    # The array element travels with its markers.
    vnt = [v for _, v in sets if "adpt_vntlink_active" in v]
    c.equal("array element with its markers", sorted(vnt[0]), ["adpt_vntlink_active", "element", "end"])

    # "-R" alone: one reset per print server, nothing set.
    r = chvntprt(s, "-R", "-h", "10.2.0.1", "10.2.0.2")
    c.result("-R alone", r, rc=0, out="")
    c.equal("-R alone: resets", resets(s.new), ["10.2.0.1", "10.2.0.2"])
    c.equal("-R alone: nothing set", decode_sets(s.new, DEFS_A), [])
    r = chvntprt(s, "-c", "Desk", "-R", "-h", "10.2.0.1")
    c.equal("-R with a tag: one reset", resets(s.new), ["10.2.0.1"])

    # Refused values: their message, nothing sent, no reset, status -1.
    host = "on print server alpha.lab.\n"
    refusals = [
        (["-c", "x" * 21], "The string %s is larger than the maximum size\nallowed for tag "
         "adpt_contact_name %s" % ("x" * 21, host)),
        (["-l", "H"], "The string H is smaller than the minimum size\nallowed for tag "
         "adpt_contact_loc " + host),
        (["-t", "9"], "The number 9 is smaller than the minimum value\nallowed for tag "
         "adpt_job_timeout " + host),
        (["-t", "601"], "The number 601 is larger than the maximum value\nallowed for tag "
         "adpt_job_timeout " + host),
        (["-t", "abc"], "The value abc is not a valid choice for tag adpt_job_timeout\n" + host),
        (["-t", "12x"], "The value 12x is not a valid choice for tag adpt_job_timeout\n" + host),
        (["-P", "256"], "The number 256 is larger than the maximum value\nallowed for tag "
         "adpt_tcpip_active " + host),
        (["-P-1"], "The number -1 is smaller than the minimum value\nallowed for tag "
         "adpt_tcpip_active " + host),
        (["-L", "Maybe"], "The value Maybe is not a valid choice for tag adpt_vntlink_active\n" + host),
        (["-N", "Maybe"], "The value Maybe is not a valid choice for tag adpt_ipx_active\n" + host),
        (["-u", "001122334455"], "The tag adpt_LAA is not setable on print server alpha.lab.\n"),
        (["-B", "nowhere.invalid"], ""),
    ]
    for args, message in refusals:
        r = chvntprt(s, *args, "-h", "10.2.0.1")
        c.result("refused %s" % args, r, rc=255, out=message)
        c.equal("refused %s: nothing set" % args, decode_sets(s.new, DEFS_A), [])
        c.equal("refused %s: no reset" % args, resets(s.new), [])

    # One failure among good values: the good ones are set, the command fails.
    r = chvntprt(s, "-c", "Desk", "-t", "abc", "-h", "10.2.0.1")
    c.equal("mixed: exit status", r.rc, 255)
    c.equal("mixed: the good value is set",
            [v for _, v in decode_sets(s.new, DEFS_A)], [{"adpt_contact_name": "Desk"}])

    # No options, no printers.
    r = chvntprt(s, "-h", "10.2.0.1")
    c.result("no options", r, rc=255,
             out="No arguments given.\nPlease see the MANPAGE for the valid commandline arguments.\n")
    r = chvntprt(s, "-c", "Desk", "-h")
    c.result("no printer", r, rc=255, out="A list of hosts needs to be specified with the -h flag.\n")

with Standin(fixture(DEFS_B, TAGS_B), name="b") as s:
    # A value that begins with "-" is joined to its flag.
    r = chvntprt(s, "-c-5", "-l-100000", "-L", "4000000000", "-h", "10.2.0.1")
    c.result("signed and unsigned numbers", r, rc=0, out="")
    got = {}
    for _, v in decode_sets(s.new, DEFS_B):
        got.update(v)
    c.equal("signed and unsigned numbers: values",
            {k: got.get(k) for k in ("adpt_contact_name", "adpt_contact_loc", "adpt_vntlink_active")},
            {"adpt_contact_name": -5, "adpt_contact_loc": -100000, "adpt_vntlink_active": 4000000000})
    host = "on print server alpha.lab.\n"
    for args, message in [
            (["-c", "11"], "The number 11 is larger than the maximum value\nallowed for tag "
             "adpt_contact_name " + host),
            (["-l-100001"], "The number -100001 is smaller than the minimum value\nallowed "
             "for tag adpt_contact_loc " + host),
            (["-N", "On"], "The tag adpt_ipx_active is not setable on print server alpha.lab.\n"),
            (["-A", "x"], "The tag adpt_apple_active is not setable on print server alpha.lab.\n"),
            # No definition: the option is named, nothing is sent.
            (["-u", "x"], "ERROR: The following tags are not known:\n\t-u (adpt_LAA)\n")]:
        r = chvntprt(s, *args, "-h", "10.2.0.1")
        c.result("refused %s" % args, r, rc=255, out=message)
        c.equal("refused %s: nothing set" % args, decode_sets(s.new, DEFS_B), [])

# Another print server on view keeps reporting while the sets and resets
# wait for their slow answers: a refused set still fails the command, and
# each reset's answer is shown before the command ends.
READY = {"kind": 1, "code": 0}
busy = {"printers": [PRINTERS[0], printer("1:10.2.0.5:1", "eps", 12, statuses=[READY] * 200)],
        "tag_definitions": DEFS_A,
        "print_servers": [{"address": a, "tags": dict(TAGS_A)} for a in ("10.2.0.1", "10.2.0.5")]}
with Standin(busy, "--delay-for", "5/241:0.4", "--delay-for", "5/1:0.4", "--error-for",
             "5/241:3:1", "--update-interval", "0.05", name="busy") as s:
    reset_lines = ("alpha.lab Print server successfully reset.\n"
                   "eps.lab Print server successfully reset.\n")
    for what, rc, err in [
            ("refused set", 255, "ERROR(3) occurred for host alpha port 1: Forced error 3\n"),
            ("sets", 0, "")]:
        r = chvntprt(s, "-c", "Desk", "-R", "-h", "10.2.0.1", "10.2.0.5")
        c.result("among other reports: " + what, r, rc=rc, out="")
        c.equal("among other reports: %s: messages" % what, after_connect(r, "chvntprt"),
                err + reset_lines)
        c.equal("among other reports: %s: requests" % what,
                [(a, b) for a, b, _ in s.new if a == 5], [(5, 240), (5, 241), (5, 1)] * 2)

c.report()

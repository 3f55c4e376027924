#!/usr/bin/env python3
"""lsvntprt and chvntprt as a user runs them, against the server stand-in:
the host list shows the printers the server has and never asks it to add
one of them; a printer it does not have is added by root alone (an
ordinary user gets the unknown-host message and the server's list stays as
it was); the host list ends at the next option, so options may follow it;
and the failure statuses: a list of which not one printer could be loaded,
a setting whose tag the server does not define (named with its option),
and a server restarted under the command (error 2), which ends it at once."""
import time

from printers import CONNECTED, Checker, Standin, after_connect, command, name_hosts, printer, tag

c = Checker()
name_hosts()

NOBODY, ROOT = "65534", None
DASH = "-" * 55
NO_HOSTS = "A list of hosts needs to be specified with the -h flag.\n"
IP_HEADER = "%-35.35s     %-15.15s\n" % ("Printer", "IP Address") + "%35.35s     %15.15s\n" % (DASH, DASH)
SHORT_HEADER = ("%-16.16s  %-4.4s  %-56.56s\n" % ("Printer", "Port", "Status") +
                "%-16.16s  %-4.4s %56.56s\n" % (DASH, DASH, DASH))
READY = [{"kind": 1, "code": 0}, {"kind": 1, "code": 0}]

# alpha and beta are the server's; 10.2.0.6 (zeta.lab) and 600 (0.0.2.88)
# are print servers it does not list yet.
FIXTURE = {
    "printers": [printer("1:10.2.0.1:1", "alpha", 4), printer("1:10.2.0.2:2", "beta", 2)],
    "print_servers": [
        {"address": a, "type": 1, "model": 8, "features": 0x80, "statuses": READY,
         "tags": {"5/1": [["adpt_contact_name", "Nobody"]]}}
        for a in ("10.2.0.1", "10.2.0.2", "10.2.0.6", "0.0.2.88")],
    "tag_definitions": [tag(5, 1, "adpt_contact_name", "Contact", 3, min=0, max=20)],
}


def adds(standin, since):
    """The hosts the server was asked to add since the given request count."""
    return [".".join(str(x) for x in d[1:5]) for cmd, sub, d in standin.requests()[since:]
            if (cmd, sub) == (1, 3)]


def server_hosts():
    """The printers the server lists, as an ordinary user sees them."""
    r = command("lsvntprt", "-a", "-q", "-d", user=NOBODY)
    return sorted(line for line in r.out.splitlines()[2:])


def unknown(host):
    return "ERROR: Unknown hostname %s.\n" % host


with Standin(FIXTURE, name="hostlist") as s:
    before_all = server_hosts()
    c.equal("the server's printers", before_all, ["alpha.lab:10.2.0.1", "beta.lab:10.2.0.2"])

    # lsvntprt's host list, by user: (case, user, arguments, status, stdout,
    # a text of standard error, hosts the server is asked to add).
    cases = [
        ("known printer, ordinary user", NOBODY, ["-a", "-q", "-d", "-h", "alpha.lab"], 0,
         IP_HEADER + "alpha.lab:10.2.0.1\n", None, []),
        ("printer the server lacks, ordinary user", NOBODY, ["-s", "-h", "600"], 255,
         SHORT_HEADER + NO_HOSTS,
         unknown("600:1"), []),
        ("unknown and known, ordinary user", NOBODY,
         ["-a", "-q", "-d", "-h", "10.2.0.6", "beta.lab:2"], 0, IP_HEADER + "beta.lab:10.2.0.2\n",
         unknown("10.2.0.6:1"), []),
        ("host name that does not resolve, ordinary user", NOBODY, ["-s", "-h", "nowhere"], 255,
         SHORT_HEADER + NO_HOSTS, unknown("nowhere:1"), []),
        ("known printers, root", ROOT, ["-a", "-q", "-d", "-h", "alpha.lab", "beta.lab:2"], 0,
         IP_HEADER + "alpha.lab:10.2.0.1\nbeta.lab:10.2.0.2\n", None, []),
        ("printer the server lacks, root", ROOT, ["-s", "-q", "-h", "600"], 0, "600:1:Ready\n",
         "Printer 600 Port 1 Was Added Successfully.\n", ["0.0.2.88"]),
        # Named by the server's address from then on.
        ("added printer known from then on, ordinary user", NOBODY, ["-s", "-q", "-h", "600"], 0,
         "0.0.2.88:1:Ready\n", None, []),
    ]
    for name, user, args, rc, out, err, want_adds in cases:
        since = len(s.requests())
        r = command("lsvntprt", *args, user=user)
        c.result("lsvntprt: " + name, r, rc=rc, out=out)
        if err is not None:
            c.check("lsvntprt: %s: message" % name, err in r.err, r)
        c.equal("lsvntprt: %s: adds reaching the server" % name, adds(s, since), want_adds)
    c.equal("the ordinary user's runs left the server's list as it was; root's add stays",
            server_hosts(), ["0.0.2.88:0.0.2.88"] + before_all)

    # chvntprt's host list: only root may change print servers; the server's
    # printers are set without an add, one it lacks is added first.
    cases = [
        ("known print server, root", ROOT, ["-h", "alpha.lab"], 0, "", [], ["10.2.0.1"]),
        ("print server the server lacks, root", ROOT, ["-h", "zeta.lab"], 0, "",
         ["10.2.0.6"], ["10.2.0.6"]),
        ("ordinary user", NOBODY, ["-h", "beta.lab:2"], 255,
         "You must be either root or a member of the same group as chvntprt\nto use this "
         "program.\n", [], []),
    ]
    for name, user, hosts, rc, err, want_adds, want_sets in cases:
        since = len(s.requests())
        r = command("chvntprt", "-a", "-c", "Desk", *hosts, user=user)
        c.result("chvntprt: " + name, r, rc=rc, out="")
        c.check("chvntprt: %s: messages" % name, err in r.err, r)
        c.equal("chvntprt: %s: adds reaching the server" % name, adds(s, since), want_adds)
        sets = [".".join(str(x) for x in d[1:5]) for cmd, sub, d in s.requests()[since:]
                if (cmd, sub) == (5, 241)]
        c.equal("chvntprt: %s: settings sent" % name, sets, want_sets)

# Options before and after the host list: (command, arguments, status,
# stdout, print servers reset).
LONG_ALPHA = "alpha.lab:10.2.0.1:1:Vantrel Halvern JQe Serial:Ready\n"
ORDERS = [
    ("lsvntprt", ["-h", "alpha.lab", "-a", "-q"], 0, LONG_ALPHA, []),
    ("lsvntprt", ["-a", "-q", "-h", "alpha.lab"], 0, LONG_ALPHA, []),
    ("lsvntprt", ["-halpha.lab", "-a", "-q"], 0, LONG_ALPHA, []),
    ("lsvntprt", ["-a", "-h", "alpha.lab", "beta.lab:2", "-s"], 0,
     SHORT_HEADER + "%-16.16s    %c   %s\n" % ("alpha.lab", "1", "Ready") +
     "%-16.16s    %c   %s\n" % ("beta.lab", "2", "Ready"), []),
    ("lsvntprt", ["-h", "-a", "-q"], 255, NO_HOSTS, []),
    ("lsvntprt", ["-l", "-h"], 255, NO_HOSTS, []),
    ("chvntprt", ["-a", "-R", "-h"], 255, NO_HOSTS, []),
    ("chvntprt", ["-h", "alpha.lab", "-a", "-R"], 0, "", ["10.2.0.1"]),
    ("chvntprt", ["-a", "-R", "-h", "alpha.lab"], 0, "", ["10.2.0.1"]),
    ("chvntprt", ["-h", "alpha.lab", "beta.lab:2", "-a", "-R"], 0, "", ["10.2.0.1", "10.2.0.2"]),
]
with Standin(FIXTURE, name="orders") as s:
    for name, args, rc, out, want_resets in ORDERS:
        label = "%s %s" % (name, " ".join(args))
        since = len(s.requests())
        r = command(name, *args)
        c.result(label, r, rc=rc, out=out, err=CONNECTED.format(name) if rc == 0 and
                 name == "lsvntprt" else None)
        resets = [".".join(str(x) for x in d[1:5]) for cmd, sub, d in s.requests()[since:]
                  if (cmd, sub) == (5, 1)]
        c.equal(label + ": resets", resets, want_resets)
        c.equal(label + ": adds", adds(s, since), [])
        if out == NO_HOSTS:  # said before the server is asked for anything
            c.equal(label + ": requests", s.requests()[since:], [])

# Failure statuses, with the protocol's time running 200 times faster:
# (stand-in knobs, command, arguments, status, stdout, a text of standard
# error, settings sent).
FAST = {"QV_CLIENT_TIME_SCALE": "200"}
LOAD_FAILED = "Loading printers failed, please try again\n or check if the server is running! \n"
UNKNOWN_TAGS = "ERROR: The following tags are not known:\n"
FAILURES = [
    (["--no-reply-for", "1/2"], "lsvntprt", ["-s"], 255, "", LOAD_FAILED, 0),
    (["--no-reply-for", "1/2"], "lsvntprt", ["-a", "-q", "-d"], 255, "", LOAD_FAILED, 0),
    (["--no-reply-for", "1/2"], "lsvntprt", ["-s", "-h", "alpha.lab"], 255, "", LOAD_FAILED, 0),
    (["--partial", "--misbehave-for", "1/2"], "lsvntprt", ["-l"], 255, "", LOAD_FAILED, 0),
    ([], "chvntprt", ["-a", "-P", "yes", "-h", "alpha.lab"], 255,
     UNKNOWN_TAGS + "\t-P (adpt_tcpip_active)\n", "", 0),
    # Named once for all print servers, in the order given; the tag the
    # server knows is still set on each.
    ([], "chvntprt", ["-a", "-P", "yes", "-c", "Desk", "-u", "x", "-h", "alpha.lab", "beta.lab:2"],
     255, UNKNOWN_TAGS + "\t-P (adpt_tcpip_active)\n\t-u (adpt_LAA)\n", "", 2),
]
for i, (knobs, name, args, rc, out, err, want_sets) in enumerate(FAILURES):
    label = "%s %s %s" % (" ".join(knobs), name, " ".join(args))
    with Standin(FIXTURE, *knobs, name="failure%d" % i) as s:
        r = command(name, *args, env=FAST)
        c.result(label, r, rc=rc, out=out)
        c.check(label + ": message", err in after_connect(r, name), r)
        sets = [d for cmd, sub, d in s.requests() if (cmd, sub) == (5, 241)]
        c.equal(label + ": settings sent", len(sets), want_sets)

# A server restarted under the command no longer knows it (error 2, "Client
# not registered"): the command ends at once with the restart question's
# text and a failure status, at the user's default speed and on a fast
# clock alike. (request pair answered with error 2, command, arguments,
# environment, stdout: None where the error may come before or after the
# list's header.)
RESTARTED = "Server restarted.  Do you want to restart Corvane ?\n"
AT_ONCE = 60  # seconds: far below the load's bound (360 s) and the protocol's time-out
RESTART_CASES = [
    ((1, 2), "lsvntprt", ["-s"], None, ""),                 # the printers' entries
    ((1, 2), "lsvntprt", ["-s"], FAST, ""),
    ((3, 5), "lsvntprt", ["-l", "-h", "alpha.lab"], None, None),  # a status registration
    ((5, 240), "chvntprt", ["-a", "-c", "Desk", "-h", "alpha.lab"], None, ""),  # settings
]
for i, (pair, name, args, env, out) in enumerate(RESTART_CASES):
    label = "error 2 for %d/%d: %s %s%s" % (pair + (name, " ".join(args),
                                                    " (fast clock)" if env else ""))
    with Standin(FIXTURE, "--error-for", "%d/%d:2" % pair, name="restarted%d" % i) as s:
        start = time.monotonic()
        r = command(name, *args, env=env)
        took = time.monotonic() - start
        c.result(label, r, rc=255, out=out)
        c.equal(label + ": message", after_connect(r, name), RESTARTED)
        c.check(label + ": at once", took < AT_ONCE, took)
        c.check(label + ": the request reached the server", pair in s.pairs(), s.pairs())

c.report()

#!/usr/bin/env python3
"""Printer lists under a name server that answers at once, late or never,
in the sandbox, each against its anchor of the same round: the same list
with "hosts: files" (every name from /etc/hosts, which holds none of them):
  - lsvntprt -s at 3, 10, 1,000 and 10,000 printers (BENCH_PRINTERS,
    comma-separated) and the full manager's drawn list at 1,000
    (BENCH_X_PRINTERS; empty: none), with the hosts line "files dns"
    (BENCH_HOSTS, the sources between "hosts:" and the name server: "files
    nosuchmodule dns" measures the lookups on threads that any other module
    brings) and
    - the resolver stand-in (tests/standins/resolverd.py) answering every
      address at once, after 0.1, 0.5 and 1 s, and never; and, under the
      site's wait of resolv.conf's "timeout:6 attempts:2", after 3 and 5 s,
      with the most queries it had for one address; losing a tenth and
      three tenths of the queries at random, every other one, answering
      three tenths with "server failure", reading 500 queries a second
      from a socket that holds a few (a burst overruns it), answering
      after 5 s under
      "timeout:10", and behind a first name server that never answers
      (127.0.0.54; "timeout:2");
    - dnsmasq (tests/e2e/printers/printers.py's Dnsmasq, whose socket drops
      what a burst brings beyond 256 queries) holding the list's names in a
      hosts file, answering at once and after 0.1 s (behind resolverd.py's
      path of that delay); and making the names of the addresses instead,
      at once and after 0.1 s: dnsmasq looks a reverse query up among all
      its hosts-file names in turn, so that with 10,000 of them it answers
      a few thousand a second;
    - unbound (when Debian's unbound is installed: the benchmark's alone,
      the tests never need it) holding the list's names, with
      "ip-ratelimit: 1000" (BENCH_RATELIMIT): it drops what an address asks
      past 1,000 a second, but for one in ten;
    the seconds of each, their ratio to the anchor and, for lsvntprt, how
    many rows show a name and how many queries the name server dropped
    (dnsmasq: its socket's drops; unbound: those its rate limit dropped);
  - nmap's list scan (nmap -sL, when Debian's nmap is installed) of the
    same addresses under dnsmasq's made names, under unbound and under the
    stand-in's losses, in the same rounds: its seconds, names, drops, and
    lsvntprt's seconds against it;
  - the losses' cases (and the stand-in answering at once) with nmap at
    100,000 printers too (BENCH_LONG_PRINTERS; empty: none);
  - the cases whose names hold one of BENCH_CASES (semicolon-separated; all
    by default), the files-only anchor always;
  - BENCH_REPEAT rounds (default 3) of the runs in turn, so that a machine
    loaded by others weighs on all of them alike; the figures are the
    medians of the rounds, with [least..most] of the ratios and of the
    named rows.
A name is waited for the site's time-out (5 s) from when its query went
out. Prints figures; never fails."""
import contextlib
import ipaddress
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

SRC = os.environ["CORVANE_SRC"]
sys.path.insert(0, os.path.join(SRC, "bench/xprinters"))
sys.path.insert(0, os.path.join(SRC, "tests/e2e/printers"))
import bench_xprinters  # noqa: E402
from printers import WORK, Dnsmasq, NameServer, point_resolver  # noqa: E402

RESOLVER = os.path.join(SRC, "tests/standins/resolverd.py")
SIZES = [int(n) for n in os.environ.get("BENCH_PRINTERS", "3,10,1000,10000").split(",") if n]
LONG_SIZES = [int(n) for n in os.environ.get("BENCH_LONG_PRINTERS", "100000").split(",") if n]
X_SIZES = [int(n) for n in os.environ.get("BENCH_X_PRINTERS", "1000").split(",") if n]
REPEAT = int(os.environ.get("BENCH_REPEAT", "3"))
ENV = dict(os.environ, LANG="C", ASAN_OPTIONS="detect_leaks=0")
ENV.pop("DISPLAY", None)
HOSTS = os.environ.get("BENCH_HOSTS", "files dns")
RATELIMIT = int(os.environ.get("BENCH_RATELIMIT", "1000"))
UNBOUND = shutil.which("unbound")
NMAP = shutil.which("nmap")


def udp_drops(port=53):
    """The datagrams dropped so far at the sockets of a UDP port."""
    total = 0
    with open("/proc/net/udp") as f:
        next(f)
        for line in f:
            w = line.split()
            if int(w[1].split(":")[1], 16) == port:
                total += int(w[-1])
    return total


class Unbound:
    """unbound on 127.0.0.53 holding the names ({address: name}) as local
    data, with ip-ratelimit; its statistics through unbound-control."""

    CONF = os.path.join(WORK, "unbound.conf")

    def __init__(self, names, ratelimit=RATELIMIT, hosts=HOSTS):
        NameServer.set_hosts(hosts)
        point_resolver()
        lines = ["server:", "  interface: 127.0.0.53", "  do-daemonize: no", '  username: ""',
                 '  chroot: ""', "  use-syslog: no", '  pidfile: ""', "  num-threads: 1",
                 "  do-ip6: no", "  access-control: 127.0.0.0/8 allow",
                 "  ip-ratelimit: %d" % ratelimit, '  local-zone: "10.in-addr.arpa." static']
        lines += ['  local-data-ptr: "%s %s"' % item for item in names.items()]
        lines += ["remote-control:", "  control-enable: yes",
                  "  control-interface: %s" % os.path.join(WORK, "unbound.ctl")]
        os.makedirs(WORK, exist_ok=True)
        with open(self.CONF, "w") as f:
            f.write("\n".join(lines) + "\n")
        self.p = subprocess.Popen([UNBOUND, "-d", "-c", self.CONF], stderr=subprocess.PIPE,
                                  text=True)
        threading.Thread(target=lambda: self.p.stderr.read(), daemon=True).start()
        while self.control("status").returncode != 0:
            time.sleep(0.05)

    def control(self, *args):
        return subprocess.run(["unbound-control", "-c", self.CONF] + list(args),
                              capture_output=True, text=True)

    def dropped(self):
        """The queries its rate limit dropped so far."""
        for line in self.control("stats_noreset").stdout.splitlines():
            if line.startswith("total.num.queries_ip_ratelimited="):
                return int(line.split("=")[1])
        return 0

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.p.terminate()
        self.p.wait()


@contextlib.contextmanager
def resolver(answers, options=None, first=None):
    """The resolver stand-in with its answers (and flags), while in the
    block; with options, the resolver's options line and a log of its
    queries; with first, a stand-in that never answers at that address is
    the first name server."""
    log = []
    servers = [first, "127.0.0.53"] if first else ["127.0.0.53"]
    if options or first:
        point_resolver(options, servers)
    if options:
        log = ["--log", os.path.join(WORK, "resolver.log")]
        with contextlib.suppress(FileNotFoundError):
            os.unlink(log[1])
    procs = []
    if first:
        procs.append(subprocess.Popen([sys.executable, RESOLVER, "--listen", first, "--loss", "1",
                                       "*=first.example"], stdout=subprocess.PIPE, text=True))
    p = subprocess.Popen([sys.executable, RESOLVER] + log + answers, stdout=subprocess.PIPE,
                         text=True)
    procs.append(p)
    p.query_log = log[1] if log else None
    for q in procs:
        q.stdout.readline()
    try:
        yield p
    finally:
        for q in procs:
            q.terminate()
            q.wait()


def asks(server):
    """The most reverse queries the resolver stand-in had for one address
    (None: not logged)."""
    if getattr(server, "query_log", None) is None:
        return None
    counts = {}
    with open(server.query_log) as f:
        for line in f:
            w = line.split()
            if w[:1] == ["12"]:
                counts[w[1]] = counts.get(w[1], 0) + 1
    return max(counts.values(), default=0)


def addresses(n):
    """The addresses of the stand-in's n generated printers."""
    first = int(ipaddress.IPv4Address("10.0.0.0"))
    return [str(ipaddress.IPv4Address(first + i)) for i in range(n)]


def dnsmasq_file(delay):
    return lambda n: Dnsmasq(names={a: Dnsmasq.name_of(a) for a in addresses(n)}, delay=delay,
                             hosts=HOSTS)


def dnsmasq_made(delay):
    return lambda n: Dnsmasq(synth=(addresses(n)[0], addresses(n)[-1]), delay=delay, hosts=HOSTS)


def unbound(n):
    return Unbound({a: Dnsmasq.name_of(a) for a in addresses(n)})


# A site's own wait for its name server, longer than the default.
SITE_WAIT = "timeout:6 attempts:2"
# case: (hosts line of nsswitch.conf, the name server for n printers or None)
CASES = [("files", "files", None),
         ("answers at once", HOSTS, lambda n: resolver(["*=dns.example"])),
         ("answers after 0.1 s", HOSTS, lambda n: resolver(["*=dns.example@0.1"])),
         ("answers after 0.5 s", HOSTS, lambda n: resolver(["*=dns.example@0.5"])),
         ("answers after 1 s", HOSTS, lambda n: resolver(["*=dns.example@1"])),
         ("never answers", HOSTS, lambda n: resolver([])),
         ("wait 6 s, after 3 s", HOSTS, lambda n: resolver(["*=dns.example@3"], SITE_WAIT)),
         ("wait 6 s, after 5 s", HOSTS, lambda n: resolver(["*=dns.example@5"], SITE_WAIT)),
         ("10 % lost", HOSTS, lambda n: resolver(["--loss", "0.1", "*=dns.example"])),
         ("30 % lost", HOSTS, lambda n: resolver(["--loss", "0.3", "*=dns.example"])),
         ("every other lost", HOSTS, lambda n: resolver(["--alternate", "*=dns.example"])),
         ("30 % failed", HOSTS, lambda n: resolver(["--servfail", "0.3", "*=dns.example"])),
         # A socket a burst overruns: a few queries held, 500 read a second.
         ("overrun socket, 500 a second", HOSTS,
          lambda n: resolver(["--buffer", "4096", "--rate", "500", "*=dns.example"])),
         ("timeout 10, after 5 s", HOSTS,
          lambda n: resolver(["*=dns.example@5"], "timeout:10")),
         ("first server silent", HOSTS,
          lambda n: resolver(["*=dns.example"], "timeout:2", first="127.0.0.54")),
         ("dnsmasq file, at once", HOSTS, dnsmasq_file(0)),
         ("dnsmasq file, 0.1 s", HOSTS, dnsmasq_file(0.1)),
         ("dnsmasq made, at once", HOSTS, dnsmasq_made(0)),
         ("dnsmasq made, 0.1 s", HOSTS, dnsmasq_made(0.1))]
if UNBOUND:
    CASES.append(("unbound ip-ratelimit %d" % RATELIMIT, HOSTS, unbound))
CHOSEN = [x for x in os.environ.get("BENCH_CASES", "").split(";") if x]
CASES = [c for c in CASES if c[0] == "files" or not CHOSEN or any(x in c[0] for x in CHOSEN)]
# The cases nmap's list scan runs under too.
LOSSES = ["10 % lost", "30 % lost", "every other lost"]
NMAP_CASES = ["dnsmasq made, at once"] + LOSSES + (
    ["unbound ip-ratelimit %d" % RATELIMIT] if UNBOUND else [])
# The cases of the longest lists.
LONG_CASES = ["files", "answers at once"] + LOSSES


def dropped(server):
    """The queries the name server dropped so far (None: not known)."""
    if isinstance(server, Unbound):
        return server.dropped()
    if isinstance(server, Dnsmasq):
        return udp_drops()
    return None


def listing(n, server=None):
    """Seconds of lsvntprt -s, its rows: all and those with a name, the
    queries the name server dropped meanwhile, and the most queries of one
    address (where the resolver stand-in logs them)."""
    with bench_xprinters.Standin(n):
        before = dropped(server)
        start = time.monotonic()
        r = subprocess.run(["/usr/corvane/bin/lsvntprt", "-S", "127.0.0.1", "-s"],
                           capture_output=True, text=True, env=ENV, timeout=3600)
        took = time.monotonic() - start
    after = dropped(server)
    rows = [line for line in r.stdout.splitlines()[2:] if line.strip()]
    drops = after - before if before is not None else None
    return took, len(rows), len([x for x in rows if not x[:1].isdigit()]), drops, asks(server)


def nmap_list(n, server=None):
    """Seconds of nmap's list scan of the same addresses, its hosts, those
    with a name, and the queries the name server dropped meanwhile."""
    targets = os.path.join(WORK, "targets")
    with open(targets, "w") as f:
        f.write("\n".join(addresses(n)) + "\n")
    before = dropped(server)
    start = time.monotonic()
    r = subprocess.run([NMAP, "-sL", "-iL", targets, "-oG", "-"], capture_output=True, text=True,
                       timeout=3600)
    took = time.monotonic() - start
    after = dropped(server)
    hosts = [line for line in r.stdout.splitlines() if line.startswith("Host:")]
    drops = after - before if before is not None else None
    return took, len(hosts), len([x for x in hosts if "()" not in x]), drops


def drawn(n):
    """Seconds to the full manager's drawn list (None: not drawn)."""
    with bench_xprinters.Standin(n), bench_xprinters.XServer() as x:
        m = bench_xprinters.Manager(x, n, "C")
        m.app.stop()
    return m.drawn


def run_case(hosts, server, n, run, nmap=False):
    """One run of a case: its hosts line, its name server, the measure (and
    nmap's list scan under the same name server after it: a pair)."""
    NameServer.set_hosts(hosts)
    point_resolver()
    if server is None:
        return run(n)
    with server(n) as s:
        result = run(n, s) if run is listing else run(n)
        if nmap:
            return result, nmap_list(n, s)
        return result


def spread(values, form="%.2f"):
    return (form + " [" + form + ".." + form + "]") % (statistics.median(values), min(values),
                                                         max(values))


def measure(label, n, run, cases=None):
    """Rounds of the cases (those named in cases, when given); prints a
    line per case."""
    rounds = []
    nmaps = []
    chosen = [x for x in CASES if cases is None or x[0] in cases]
    for _ in range(max(REPEAT, 1)):
        results, anchors = {}, {}
        for name, hosts, server in chosen:
            with_nmap = bool(NMAP) and run is listing and name in NMAP_CASES
            got = run_case(hosts, server, n, run, with_nmap)
            if with_nmap:
                results[name], anchors[name] = got
            else:
                results[name] = got
        rounds.append(results)
        nmaps.append(anchors)
    anchor = statistics.median(seconds(r["files"]) for r in rounds)
    for name, _, _ in chosen:
        values = [seconds(r[name]) for r in rounds]
        line = "%-9s %5d printers, %-22s %7.3f s" % (label, n, name + ":", statistics.median(values))
        if name != "files":
            ratios = [seconds(r[name]) / seconds(r["files"]) for r in rounds if seconds(r["files"])]
            line += ", %.2f x files [%.2f..%.2f], %+.3f s" % (
                statistics.median(ratios), min(ratios), max(ratios),
                statistics.median(values) - anchor)
        if isinstance(rounds[-1][name], tuple):
            named = [r[name][2] for r in rounds]
            line += "; rows=%d named=%s" % (rounds[-1][name][1], spread(named, "%d"))
            drops = [r[name][3] for r in rounds if r[name][3] is not None]
            if drops:
                line += " drops=%s" % spread(drops, "%d")
            most = [r[name][4] for r in rounds if r[name][4] is not None]
            if most:
                line += " asked=%s" % spread(most, "%d")
        print(line, flush=True)
        scans = [(r[name], a[name]) for r, a in zip(rounds, nmaps) if name in a]
        if scans:
            print("%-9s %5d printers, %-22s %7.3f s, %s x files, lsvntprt %s x nmap; named=%s"
                  " drops=%s" % (
                      "nmap -sL", n, name + ":", statistics.median(a[0] for _, a in scans),
                      spread([a[0] / r["files"][0] for (_, a), r in zip(scans, rounds)]),
                      spread([lv[0] / a[0] for lv, a in scans]),
                      spread([a[2] for _, a in scans], "%d"),
                      spread([a[3] for _, a in scans if a[3] is not None] or [0], "%d")),
                  flush=True)


def seconds(result):
    value = result[0] if isinstance(result, tuple) else result
    return value if value is not None else float("nan")


def main():
    print("name server cases with \"hosts: %s\"" % HOSTS, flush=True)
    for n in SIZES:
        measure("lsvntprt", n, listing)
    for n in LONG_SIZES:
        measure("lsvntprt", n, listing, LONG_CASES)
    for n in X_SIZES:
        measure("manager", n, drawn)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Host names of long printer lists from a real name server, dnsmasq
(printers.Dnsmasq), whose socket drops what a burst brings beyond the 256
queries it holds: lsvntprt names every printer of 1,000 whose names dnsmasq
holds in a hosts file, answered at once and after 0.1 s. With the hosts
lines "files dns" and "dns files" and a /etc/hosts of 5,000 lines, a list
of 1,000 printers, half of them named there and half by dnsmasq, shows
every one named, by the source that comes first where both know it. A list
of 10,000 printers, whose names dnsmasq makes of their addresses, shows
every one named too: the queries go out at the pace dnsmasq answers them,
and those its socket drops are asked again. Counts of names, never
times."""
import ipaddress

from printers import Checker, Dnsmasq, NameServer, Standin, command

c = Checker()
ADDRESS_LIST = ["-a", "-d", "-q"]


def addresses(n):
    """The addresses of the stand-in's n generated printers, in order."""
    first = int(ipaddress.IPv4Address("10.0.0.0"))
    return [str(ipaddress.IPv4Address(first + i)) for i in range(n)]


def listed(label, n, expected):
    """Lists the n generated printers and checks each row's name against
    expected ({address: name})."""
    with Standin({"printers": [], "tag_definitions": []}, "--generate-printers", str(n),
                 name="generated"):
        r = command("lsvntprt", *ADDRESS_LIST, timeout=300)
    rows = dict(reversed(line.rsplit(":", 1)) for line in r.out.splitlines() if ":" in line)
    wrong = sorted((a, rows.get(a), name) for a, name in expected.items() if rows.get(a) != name)
    c.check(label + ": ends", r.rc == 0, "status %d: %s" % (r.rc, r.err[-2000:]))
    c.equal(label + ": rows", len(rows), n)
    c.check(label + ": every printer named", not wrong,
            "%d of %d not so, first (address, shown, name): %s" % (len(wrong), n, wrong[:5]))


short = addresses(1000)
names = {a: Dnsmasq.name_of(a) for a in short}
for delay in (0, 0.1):
    with Dnsmasq(names=names, delay=delay):
        listed("1,000 printers, dnsmasq's hosts file, " +
               ("after %s s" % delay if delay else "at once"), 1000, names)
long = addresses(10000)
with Dnsmasq(synth=(long[0], long[-1])):
    listed("10,000 printers, dnsmasq's made names, at once", 10000,
           {a: Dnsmasq.name_of(a) for a in long})

# A /etc/hosts of 5,000 lines: the names of other hosts, then those of the
# first half of the printers; dnsmasq names the second half. Ten printers
# of the first half have a name in both.
filed = {a: "f%d.hosts.lab" % i for i, a in enumerate(short[:500])}
both = short[:10]
served = {a: Dnsmasq.name_of(a) for a in short[500:] + both}
with open("/etc/hosts", "a") as f:
    for i in range(4500):
        f.write("172.%d.%d.%d other%d.hosts.lab other%d # another host\n"
                % (16 + i // 65536, i // 256 % 256, i % 256, i, i))
    f.writelines("%s %s\n" % item for item in filed.items())
for line in (NameServer.HOSTS, NameServer.DNS_FIRST):
    expected = {**served, **{a: n for a, n in filed.items()
                             if line == NameServer.HOSTS or a not in both}}
    with Dnsmasq(names=served, hosts=line):
        listed("1,000 printers, 5,000 lines of /etc/hosts, hosts: " + line, 1000, expected)

c.report()

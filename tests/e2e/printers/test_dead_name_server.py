#!/usr/bin/env python3
"""Long lists under a name server that cannot answer: nothing listens on
its port (the host refuses), it takes the queries and never answers, or
there is no route to it. A list of 100,000 printers is loaded and named as
the commands name it (printers_driver names) and ends with every row under
its address; lsvntprt lists 25,000 under the refusing one (the lookups'
thread once went down there with its stack, taking the list with it)."""
import socket

from printers import DRIVER, Checker, NameServer, Standin, command, driver, point_resolver

c = Checker()
N, SHORT = 100000, 25000


class Silent:
    """A name server on 127.0.0.53 that takes the queries and never answers."""

    def __enter__(self):
        self.s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.s.bind(("127.0.0.53", 53))
        return self

    def __exit__(self, *exc):
        self.s.close()


def resolver(server):
    """Points the sandbox's resolver at server, waiting two seconds a name."""
    NameServer.set_hosts(NameServer.HOSTS)
    point_resolver("timeout:2")
    with open("/etc/resolv.conf", "w") as f:
        f.write("nameserver %s\noptions timeout:2\n" % server)


CASES = [("refusing", "127.0.0.53", None), ("silent", "127.0.0.53", Silent),
         ("unroutable", "192.0.2.1", None)]
with Standin({"printers": [], "tag_definitions": []}, "--generate-printers", str(N),
             name="generated"):
    for label, server, listener in CASES:
        with c.case(label):
            resolver(server)
            if listener:
                with listener():
                    r = driver("names", timeout=300)
            else:
                r = driver("names", timeout=300)
            c.result("%d printers, name server %s" % (N, label), r, rc=0,
                     out="printers %d named 0\n" % N)
with Standin({"printers": [], "tag_definitions": []}, "--generate-printers", str(SHORT),
             name="short"):
    resolver("127.0.0.53")
    r = command("lsvntprt", "-a", "-d", "-q", timeout=300)
    rows = [line for line in r.out.splitlines() if ":" in line]
    c.check("lsvntprt, %d printers, refusing name server: ends" % SHORT, r.rc == 0,
            "status %d: %s" % (r.rc, r.err[-2000:]))
    c.equal("lsvntprt, %d printers, refusing name server: rows under their address" % SHORT,
            sum(1 for x in rows if x.split(":")[0] == x.split(":")[1]), SHORT)
c.report()

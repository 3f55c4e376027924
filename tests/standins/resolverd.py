#!/usr/bin/env python3
"""Stand-in for a site's name server: answers the reverse (PTR) queries of
the addresses it is given, at once, after a delay, never, or in a hostile
way, and never answers any other query: a DNS host that went down, a slow
one, or one that sends what no name server should.

    resolverd.py --listen 127.0.0.53 --log /tmp/resolver.log \\
        10.7.0.2=triple.dns 10.7.0.3=late.dns@0.3 10.7.0.4=never \\
        10.7.0.5=!control

An argument ADDRESS=ANSWER[@SECONDS] answers the PTR query of ADDRESS,
after SECONDS when given. ANSWER is a name; "never", which leaves the
query unanswered, as is every query not named; or "!MODE", one of the
hostile answers of MODES below. "*=DOMAIN[@SECONDS]" answers every other
address a.b.c.d with the name ha-b-c-d.DOMAIN (for long lists). Delayed
answers are sent from one loop in the order they fall due, so that a
thousand of them go out on time, and the socket holds thousands of queries
that come at once. It prints "ready" once it listens on UDP
port 53 (--port), and logs one line per query received: "QTYPE QNAME"
(QTYPE as a number, 12 for PTR).

A lossy or failing name server: --loss SHARE drops that share of the
queries at random (--seed N: the same queries on every run), --alternate
drops every other query (the first answered), --servfail SHARE and
--nxdomain SHARE answer that share of the queries (those not dropped) with
"server failure" or "no such name" instead of the name. Which queries are
dropped or failed is drawn for each query as it comes, so that a query
asked again is drawn anew. --listen takes an IPv6 address too ("::1").
A server whose socket a burst overruns: --buffer BYTES sets the socket's
receive buffer (the kernel holds what fits and drops the rest, as for a
name server at the system's default size), and --rate N reads at most N
queries a second from it, so that the queries of a burst beyond what the
buffer holds are lost, and a pace at most N a second loses none.
Started several times on addresses of the loopback, it makes a site with
several name servers (one that answers nothing: no names given).

With --forward ADDRESS[:PORT] it answers nothing itself: it is a path of
--delay SECONDS in front of a real name server. Each query goes on to the
server that long after it came, from a socket of its own for each client
address, and the server's answers go back to the client at once. Queries
that came within the same 2 ms go on together, at the end of that tick,
so that a burst reaches the server as a burst (whose socket may drop what
it has no room for).
A test points the resolver at it with /etc/resolv.conf ("nameserver
127.0.0.53") and /etc/nsswitch.conf ("hosts: files dns") in the sandbox.

Packet layout (RFC 1035; numbers big-endian):
    0   2  id              (the answer repeats the query's)
    2   2  flags           (answer: 0x8000 response | the query's opcode and
                            RD bit | 0x0400 authoritative | 0x0080 RA |
                            the response code in the low 4 bits)
    4   2  question count  (1)
    6   2  answer count    (answer: 1)
    8   2  authority count (0)
    10  2  additional count(0; an EDNS record of the query is not repeated)
    12  n  question: the name as labels (length byte, bytes; 0 ends), type,
           class
    answer: 0xC00C (the question's name), type 12, class 1, TTL (4), the
           length of the data, the name as labels
"""
import argparse
import heapq
import math
import random
import select
import socket
import struct
import sys
import time


# Queries forwarded together: those that came within one tick (seconds).
TICK = 0.002


def read_name(data, at):
    """The dotted name at offset at and the offset after it (no pointers:
    a question carries none)."""
    labels = []
    while data[at]:
        n = data[at]
        labels.append(data[at + 1:at + 1 + n].decode("ascii", "replace"))
        at += 1 + n
    return ".".join(labels), at + 1


def question(data):
    """(name, offset after it, type) of a query's question; None for a
    datagram that holds none."""
    if len(data) < 12:
        return None
    try:
        qname, at = read_name(data, 12)
        qtype, _ = struct.unpack(">HH", data[at:at + 4])
    except (IndexError, struct.error):
        return None
    return qname, at, qtype


def labels_of(name):
    return [label.encode("ascii") for label in name.strip(".").split(".")]


def encode_labels(labels):
    return b"".join(bytes([len(label)]) + label for label in labels) + b"\0"


def ptr_name(address):
    return ".".join(reversed(address.split("."))) + ".in-addr.arpa"


def header(query, answers, rcode=0, flags=0):
    ident, qflags = struct.unpack(">HH", query[:4])
    qflags = 0x8000 | (qflags & 0x7900) | 0x0400 | 0x0080 | flags | rcode
    return struct.pack(">HHHHHH", ident, qflags, 1, answers, 0, 0)


def ptr_record(rdata, length=None):
    """A PTR record of the question's name (at offset 12) with the data."""
    return struct.pack(">HHHIH", 0xC00C, 12, 1, 60,
                       len(rdata) if length is None else length) + rdata


def answer(query, qend, labels):
    """The answer to a query whose question ends at qend: one PTR record."""
    return header(query, 1) + query[12:qend] + ptr_record(encode_labels(labels))


def hostile_name(labels):
    return lambda q, e: [answer(q, e, labels)]


def self_pointer(query, qend):
    # The record's data is a compression pointer to itself.
    rdata_at = qend + 12
    return [header(query, 1) + query[12:qend] +
            ptr_record(struct.pack(">H", 0xC000 | rdata_at))]


def overrun(query, qend):
    # The data's length runs past the end of the datagram.
    return [header(query, 1) + query[12:qend] + ptr_record(encode_labels([b"cut"]), 200)]


def other_question(query, qend):
    # An answer, with the query's id, to another address's question.
    other = encode_labels(labels_of("9.9.9.9.in-addr.arpa")) + query[qend - 4:qend]
    return [header(query, 1) + other + ptr_record(encode_labels(labels_of("other.test")))]


def many(query, qend):
    # A hundred PTR records: the first names the address.
    records = b"".join(ptr_record(encode_labels(labels_of("n%d.hostile.test" % i)))
                       for i in range(100))
    return [header(query, 100) + query[12:qend] + records]


def wrong_id(query, qend):
    reply = bytearray(answer(query, qend, labels_of("wrong.id.test")))
    reply[0] ^= 0x55
    return [bytes(reply)]


# The hostile answers: each gives the datagrams sent for a query (query,
# offset of the question's end). None of their names is a host name but
# "many"'s first.
MODES = {
    "control": hostile_name([b"\x1b[2J\x1b[7mx", b"hostile", b"test"]),
    "dot": hostile_name([b"a.b", b"hostile", b"test"]),
    "slash": hostile_name([b"a/b", b"hostile", b"test"]),
    "space": hostile_name([b"a b", b"hostile", b"test"]),
    "colon": hostile_name([b"a:b", b"hostile", b"test"]),
    "hyphen": hostile_name([b"-a", b"hostile", b"test"]),
    "utf8": hostile_name([b"\xc3\xa9t\xc3\xa9", b"hostile", b"test"]),
    "empty": hostile_name([]),
    # Five labels of 63: longer than a name may be (255).
    "long": hostile_name([b"x" * 63] * 5),
    "loop": self_pointer,
    "overrun": overrun,
    "other": other_question,
    "many": many,
    "wrongid": wrong_id,
    # The truncated flag (the whole answer only over TCP, which nobody serves).
    "truncated": lambda q, e: [header(q, 0, flags=0x0200) + q[12:e]],
    "nxdomain": lambda q, e: [header(q, 0, rcode=3) + q[12:e]],
    "servfail": lambda q, e: [header(q, 0, rcode=2) + q[12:e]],
    "zero": lambda q, e: [b""],
    # Fifty copies of the answer.
    "flood": lambda q, e: [answer(q, e, labels_of("flood.hostile.test"))] * 50,
}


class Fate:
    """What becomes of each query that would be answered: dropped (at
    random, or every other one), failed, or answered."""

    def __init__(self, args):
        self.args = args
        self.random = random.Random(args.seed)
        self.count = 0

    def reply(self, make):
        """The reply maker for the next query (None: dropped)."""
        self.count += 1
        if self.args.alternate and self.count % 2 == 0:
            return None
        if self.args.loss and self.random.random() < self.args.loss:
            return None
        draw = self.random.random()
        if draw < self.args.servfail:
            return MODES["servfail"]
        if draw < self.args.servfail + self.args.nxdomain:
            return MODES["nxdomain"]
        return make


def parse(item):
    """(address, reply maker or None for never, delay) of an argument."""
    address, _, rest = item.partition("=")
    what, _, delay = rest.partition("@")
    if what == "never":
        make = None
    elif what.startswith("!"):
        make = MODES[what[1:]]
    elif address == "*":
        make = what
    else:
        make = hostile_name(labels_of(what))
    return address, make, float(delay or 0)


def small_buffer(sock, size):
    """A receive buffer of size bytes (the kernel doubles what it is asked
    for, and keeps a floor of its own)."""
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, max(1, size // 2))


def big_buffer(sock):
    """Room for a long list's datagrams that come at once while the loop is
    behind (root may exceed the system's limit)."""
    try:
        sock.setsockopt(socket.SOL_SOCKET, getattr(socket, "SO_RCVBUFFORCE", 33), 16 << 20)
    except OSError:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16 << 20)


def drain(sock, most=None):
    """The datagrams waiting on a socket (at most most of them): (data,
    peer)."""
    got = []
    while most is None or len(got) < most:
        try:
            got.append(sock.recvfrom(4096, socket.MSG_DONTWAIT))
        except BlockingIOError:
            break
    return got


class Forwarder:
    """The path to a real name server: a socket towards it per client."""

    def __init__(self, target):
        host, _, port = target.partition(":")
        self.target = (host, int(port or 53))
        self.upstream = {}  # client -> socket towards the server
        self.client = {}    # that socket -> client

    def send(self, data, peer):
        up = self.upstream.get(peer)
        if up is None:
            up = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            big_buffer(up)
            up.connect(self.target)
            self.upstream[peer] = up
            self.client[up] = peer
        try:
            up.send(data)
        except OSError:
            pass  # the server's socket is gone: the query is lost

    def relay(self, sock, up):
        """Sends the answers waiting on up back to its client."""
        try:
            answers = drain(up)
        except OSError:
            return
        for data, _ in answers:
            sock.sendto(data, self.client[up])


class Turns:
    """The queries read from the socket at most rate a second (None: all
    that wait), earned over time, a few at once at most."""

    BURST = 4

    def __init__(self, rate):
        self.rate = rate
        self.next = 0.0     # when the next query may be read
        self.credit = 0.0
        self.at = time.monotonic()

    def allowed(self, now):
        """How many may be read now."""
        if not self.rate:
            return None
        self.credit = min(self.credit + (now - self.at) * self.rate, self.BURST)
        self.at = now
        return int(self.credit)

    def took(self, count, now):
        """count were read: the next turn is when a whole one is earned."""
        if self.rate:
            self.credit -= count
            self.next = now + max(0.0, 1 - self.credit) / self.rate


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--listen", default="127.0.0.53")
    ap.add_argument("--port", type=int, default=53)
    ap.add_argument("--log")
    ap.add_argument("--forward")
    ap.add_argument("--delay", type=float, default=0)
    ap.add_argument("--loss", type=float, default=0)
    ap.add_argument("--alternate", action="store_true")
    ap.add_argument("--servfail", type=float, default=0)
    ap.add_argument("--nxdomain", type=float, default=0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--buffer", type=int)
    ap.add_argument("--rate", type=float)
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    fate = Fate(args)
    table = {}
    every = None  # (domain, delay) of "*="
    for item in args.names:
        address, make, delay = parse(item)
        if address == "*":
            every = (make, delay) if make else None
        else:
            table[ptr_name(address)] = (make, delay)
    family = socket.AF_INET6 if ":" in args.listen else socket.AF_INET
    sock = socket.socket(family, socket.SOCK_DGRAM)
    if args.buffer:
        small_buffer(sock, args.buffer)
    else:
        big_buffer(sock)
    sock.bind((args.listen, args.port))
    forward = Forwarder(args.forward) if args.forward else None
    log = open(args.log, "a", buffering=1) if args.log else None
    print("ready", flush=True)
    due = []  # (time, order, datagram, peer, forwarded)
    order = 0
    turn = Turns(args.rate)
    while True:
        now = time.monotonic()
        while due and due[0][0] <= now:
            _, _, data, peer, forwarded = heapq.heappop(due)
            if forwarded:
                forward.send(data, peer)
            else:
                sock.sendto(data, peer)
        wait = max(0.0, due[0][0] - now) if due else None
        # Past its rate, the socket is not read until the next turn.
        reading = turn.next <= now
        if not reading:
            wait = min(wait, turn.next - now) if wait is not None else turn.next - now
        watched = ([sock] if reading else []) + (list(forward.client) if forward else [])
        ready = select.select(watched, [], [], wait)[0]
        for up in ready:
            if up is not sock:
                forward.relay(sock, up)
        if sock not in ready:
            continue
        # Every query waiting now counts as come now.
        now = time.monotonic()
        got = drain(sock, turn.allowed(now))
        turn.took(len(got), now)
        for data, peer in got:
            q = question(data) if log or not forward else None
            if q and log:
                log.write("%d %s\n" % (q[2], q[0]))
            order += 1
            if forward:
                heapq.heappush(due, (math.ceil((now + args.delay) / TICK) * TICK, order, data,
                                     peer, True))
                continue
            if q is None:
                continue
            qname, at, qtype = q
            key = qname.lower()
            entry = table.get(key)
            if key not in table and every and key.endswith(".in-addr.arpa"):
                parts = qname.split(".")[:4]
                entry = (hostile_name(labels_of("h" + "-".join(reversed(parts)) + "." +
                                                every[0])), every[1])
            if qtype != 12 or entry is None or entry[0] is None:
                continue
            make = fate.reply(entry[0])
            if make is None:
                continue
            for reply in make(data, at + 4):
                order += 1
                heapq.heappush(due, (now + entry[1], order, reply, peer, False))

if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Stand-in for a site's name server: answers the reverse (PTR) queries of
the addresses it is given, at once, after a delay or never, and never
answers any other query: a DNS host that went down, or a slow one.

    resolverd.py --listen 127.0.0.53 --log /tmp/resolver.log \\
        10.7.0.2=triple.dns 10.7.0.3=late.dns@0.3 10.7.0.4=never

An argument ADDRESS=NAME answers the PTR query of ADDRESS with NAME, after
@SECONDS when given; ADDRESS=never leaves it unanswered, as is every query
not named. "*=DOMAIN[@SECONDS]" answers every other address a.b.c.d with
the name ha-b-c-d.DOMAIN (for long lists). It prints "ready" once it listens on UDP port 53, and logs one
line per query received: "QTYPE QNAME" (QTYPE as a number, 12 for PTR).
A test points the resolver at it with /etc/resolv.conf ("nameserver
127.0.0.53") and /etc/nsswitch.conf ("hosts: files dns") in the sandbox.

Packet layout (RFC 1035; numbers big-endian):
    0   2  id              (the answer repeats the query's)
    2   2  flags           (answer: 0x8000 response | the query's opcode and
                            RD bit | 0x0400 authoritative | 0x0080 RA)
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
import socket
import struct
import sys
import threading


def read_name(data, at):
    """The dotted name at offset at and the offset after it (no pointers:
    a question carries none)."""
    labels = []
    while data[at]:
        n = data[at]
        labels.append(data[at + 1:at + 1 + n].decode("ascii", "replace"))
        at += 1 + n
    return ".".join(labels), at + 1


def encode_name(name):
    out = b""
    for label in name.strip(".").split("."):
        out += bytes([len(label)]) + label.encode("ascii")
    return out + b"\0"


def ptr_name(address):
    return ".".join(reversed(address.split("."))) + ".in-addr.arpa"


def answer(query, qend, name):
    """The answer to a query whose question ends at qend."""
    ident, flags = struct.unpack(">HH", query[:4])
    flags = 0x8000 | (flags & 0x7900) | 0x0400 | 0x0080
    header = struct.pack(">HHHHHH", ident, flags, 1, 1, 0, 0)
    rdata = encode_name(name)
    record = struct.pack(">HHHIH", 0xC00C, 12, 1, 60, len(rdata)) + rdata
    return header + query[12:qend] + record


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--listen", default="127.0.0.53")
    ap.add_argument("--log")
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    table = {}
    every = None  # (domain, delay) of "*="
    for item in args.names:
        address, _, rest = item.partition("=")
        name, _, delay = rest.partition("@")
        entry = None if name == "never" else (name, float(delay or 0))
        if address == "*":
            every = entry
        else:
            table[ptr_name(address)] = entry
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((args.listen, 53))
    log = open(args.log, "a", buffering=1) if args.log else None
    print("ready", flush=True)
    while True:
        data, peer = sock.recvfrom(4096)
        if len(data) < 12:
            continue
        try:
            qname, at = read_name(data, 12)
            qtype, _ = struct.unpack(">HH", data[at:at + 4])
        except (IndexError, struct.error):
            continue
        if log:
            log.write("%d %s\n" % (qtype, qname))
        entry = table.get(qname.lower(), None)
        if qname.lower() not in table and every and qname.lower().endswith(".in-addr.arpa"):
            parts = qname.split(".")[:4]
            entry = ("h" + "-".join(reversed(parts)) + "." + every[0], every[1])
        if qtype != 12 or entry is None:
            continue
        reply = answer(data, at + 4, entry[0])
        if entry[1] > 0:
            threading.Timer(entry[1], sock.sendto, (reply, peer)).start()
        else:
            sock.sendto(reply, peer)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Stand-in for the Corvane management server (corvaned): the UDP protocol of
its clients on port 9199. Written from the protocol's description on its
own; it shares no code with the product's client library.

STARTING
  tests/standins/corvaned.py [--fixture FILE] [--log FILE] [knobs...]
It binds 0.0.0.0:9199 (--bind, --port), prints "corvaned: ready <port>" on
standard output once it listens, and runs until killed (SIGTERM/SIGINT) or
--lifetime seconds have passed. Without --fixture it loads
tests/standins/corvaned/default.json beside this script.

PACKETS (all numbers big-endian)
  header, 17 bytes: 0 magic 0xBA | 1 length (data + 11) | 3 flags | 5 seq |
  7 cli_ident | 9 srv_ident | 11 reserved (4) | 15 command | 16 sub-command;
  then the fragment's data.
  flags: 0x01 ACK, 0x02 FIN, 0x04 RETRANSMIT, 0x08 CONTINUE (more fragments
  follow), 0x10 ERROR, 0x20 UNSOLICITED, 0x40 DONE, 0x80 PING.
  strings: length byte L, L bytes, zero byte.
  addresses: kind 1: 1, 4 address bytes, port character | kind 2: 2, 4 bytes,
  16-bit port | kind 3: 3, 4 bytes.

EXCHANGE (server side)
  - every request fragment is acknowledged: its first 18 bytes with ACK added;
  - once all fragments of a request (seq 0..last, last without CONTINUE) are
    held, the server sends a FIN (the request's header, flags 0x0002, 18
    bytes) and processes the request once; fragments that come again after
    that are acknowledged again and the FIN is repeated;
  - a reply is a new message under the request's cli_ident with a fresh
    srv_ident (16-bit counter from 1 that skips identifiers in use), cut into
    fragments of --fragment data bytes, CONTINUE on all but the last, ERROR
    on error replies, UNSOLICITED on updates of registrations;
  - reply fragments not acknowledged are sent again with RETRANSMIT every
    --resend seconds, for at most --give-up seconds;
  - a FIN from the client (its srv_ident names a reply) is answered with
    DONE (its first 18 bytes, flags 0x0040), also for replies already done;
  - DONEs from the client (answers to our FINs) are only logged;
  - a processed request is remembered under its client's address and
    cli_ident, so that its late copies are acknowledged and FINed but not
    processed again, until the client's FIN for its reply is answered with
    DONE (the exchange is over: the number may serve a new request), or
    for --remember seconds when that never comes.

BEHAVIOUR (where the protocol leaves the server open, this is our choice)
  1/1 Get printer list   -> 1/9: 16-bit count, addresses (more than 65,535
                            printers: the count's low 16 bits)
  1/2 Get printer entry  -> 1/8 entry; unknown printer: ERROR 4 "Printer not found"
  1/3 Add printer        -> 1/8 the new printer's entry (--add-reply empty: 1/3
                            empty); the printer has the name and communities
                            given, no general information, and the "type",
                            "model", "features", "desc" and "statuses" of the
                            print server at its address when the fixture lists
                            one; already listed: ERROR 7 "Printer already
                            listed"; print server with "reachable": false:
                            ERROR 14 "Print server not responding"
  1/4 Remove printer     -> 1/4 empty; unknown: ERROR 4
  1/5 Change printer     -> 1/5 empty (name, communities changed), and a status
                            update with the event "printer changed" (0x0800) to
                            the clients registered for its status; unknown: ERROR 4
  1/6, 1/7               -> the same pair, empty
  1/10 Refresh printer   -> 1/10 empty
  2/1 Get panel          -> 2/7 the printer's "panel"
  2/2, 2/3 Lock/Unlock   -> 2/2, 2/3 empty; the panel's lock state becomes 4/3
  2/4 Register panel     -> 2/7 now, then one update from "panels" every
                            --update-interval seconds (UNSOLICITED)
  2/5 Unregister panel   -> 2/5 empty under the registration's own cli_ident
                            (which ends the client's kept session) and under
                            the request's cli_ident (--unregister-reply:
                            both | registration | request)
  2/6 Press button       -> 2/6 empty
  3/5 Register status    -> 3/4 the first of "statuses" now, the rest one per
                            --update-interval (a status {"old": [a, b]} is
                            sent as 3/1)
  3/6 Unregister status  -> 3/6 empty, as 2/5
  4/1                    -> 4/1 empty;  4/2 -> 4/2 empty
  4/4 Reset printer      -> 4/4;  5/1 Reset adapter -> 5/1
  4|5/240 Get tag vars   -> 4|5/242: the values of the group (key
                            "COMMAND/GROUP", or "COMMAND/GROUP/INDEX" when an
                            index is given) of the printer (command 4) or of
                            the print server at the request's address (5)
  4|5/241 Set tag vars   -> 4|5/241 empty; the values are stored
  5/2 adapter variables  -> 5/3: read (first byte 0): byte 0, then group,
                            index, length, value for each variable known;
                            write (1): values stored, reply byte 0
  6/1 Register client    -> 6/1: the version text and a zero byte
  6/2 Unregister client  -> 6/2 empty; the client's registrations end
  6/4                    -> 6/5 empty;  6/6 -> 6/7 tag definitions
  6/8 Ping client        -> 6/8 empty
  7/1 job registration   -> 7/1 empty (logged as "job");  8/1 -> 8/1
  anything else          -> ERROR 1 "Unknown request"
  A request that names a printer gets an error instead of its reply when the
  printer's "errors" say so ({"3/5": 12}: every time; {"1/2": [0, 1]}: the
  first time only), or when --error-for matches; it is answered late when
  the printer's "delay" ({"3/5": 2.5}) or --delay-for says so, and only once
  the first SIGUSR1 has come when the printer's "hold" (["1/2"]) or
  --hold-for names the request pair; the printer's "hold_each" (["2/4"])
  holds every request of the pair until the first SIGUSR1 after it came (so
  a test sees the window of a panel or status registration before its first
  report, each time it registers).
  "replies" in the fixture overrides a request's reply:
    {"4/1": {"command": 4, "sub": 3, "data": "0003414243", "error": false}}

FIXTURE (JSON)
  {"version": "text\\ninternal text",
   "printers": [{
      "address": "1:10.1.0.5:1", "name": "lp1", "desc": "Hall", "community":
      "public", "community_write": "private", "model": 12, "adapter": 4,
      "features": 255,
      "general": null | {"color": 1, "duplex": 1, "memory": 8388608,
         "name": "..", "npa": "..", "serial": "..", "extra": [5, 6],
         "inputs": [{"head": [0, 1, 0, 0], "capacity": 250, "name": "Tray 1", "last": 0}],
         "outputs": [{"capacity": 150, "name": "Top", "number": 1}],
         "options": ["Duplex unit"], "supplies": [{"number": 1, "second": 0, "text": "Toner"}],
         "heads": [{"id": 7, "location": 1, "desc": "Black"}]},
      "panel": {"format": 100, "rows": 2, "cols": 16, "lines": ["READY"],
                "lock": 3, "leds": [[0, 5], [5, 5]]}
             | {"format": 0, "rows": 2, "cols": 16, "text": "..." | "text_hex": "hex",
                "attributes": "hex"|null},
      "panels": [panel, ...],
      "statuses": [{"kind": 1|5|6|255, "event": 0, "code": 0}
                   | {"kind": 2|3, "blocks": [{"area":, "location":, "id":, "alert":,
                                               "vkind": 0..4, "value": n | "text"}]}
                   | {"kind": 4, "alerts": [{"severity":, "training":, "group":, "index":,
                                            "location":, "code":, "translation":, "desc":}]}
                   | {"kind": 0, "event": 4096} | {"old": [1, 2]} | {"hex": "..."}],
      "tags": {"4/1": [["tag name", value], ...]},
      "errors": {"C/S": code | [code, times]}, "delay": {"C/S": seconds},
      "hold": ["C/S", ...], "hold_each": ["C/S", ...]}],
   "print_servers": [{"address": "10.1.0.5", "reachable": true, "type": 4,
      "model": 1005, "features": 255, "desc": "..", "statuses": [...],
      "tags": {"5/0": [...]}, "adapter_vars": {"6/2": "02", ...}}],
   "tag_definitions": [{"command": 4, "group": 1, "name": "..", "desc": "..",
      "type": 1..18, "access": 1..4, "area":, "param":, "min":, "max":,
      "items": [[value, "text"], ...]}],      # a tag's index is its position
   "replies": {...}}

KNOBS
  --fragment N          reply data bytes per fragment (default 1474)
  --reorder MODE        none | reverse | shuffle: order of first transmission
  --duplicate           send every reply fragment twice
  --withhold-acks N     ignore the first N arrivals of every request fragment
                        (no ACK, not taken): the client must resend
  --no-fin              never send FIN for requests
  --withhold-done N     leave the first N FINs of every reply unanswered
  --withhold-update-done N  the same for the updates of registrations alone
                        (as a server whose socket a burst of updates
                        overran): the client must send its FIN again
  --no-reply            acknowledge and FIN requests but never reply
  --no-reply-for C/S    the same for one request pair (repeatable)
  --replies N           answer a request N times: N whole replies, each under
                        its own srv_ident (a server that took a retransmitted
                        request for a new one)
  --partial             a reply stops after its first fragment: that one goes
                        out with CONTINUE set, the others never
  --early-done          a DONE for the reply (its first fragment's header,
                        flags 0x0040, 18 bytes) follows the first fragment at
                        once; the other fragments follow --rest-delay seconds
                        later (never, with --partial)
  --rest-delay S        see --early-done (default 0.5)
  --misbehave-for C/S   --replies, --partial and --early-done act only on the
                        replies to this request pair (repeatable; default:
                        every request, not the updates of registrations)
                        A one-fragment reply that --partial or --early-done
                        act on is sent as two: its data with CONTINUE, then
                        an empty last fragment.
  --drop PERCENT        drop that share of datagrams in and out at random
  --seed N              random seed (default 1)
  --ping-interval S     send a PING to every registered client every S seconds
  --update-interval S   seconds between updates of registrations (default 1)
  --update-on-signal    updates of registrations wait for SIGUSR1 instead of
                        the interval: each signal lets every registration
                        made before it send its next update, so a test
                        moves a printer's status on once it has seen the
                        last; each is answered with "corvaned: step N" on
                        standard output (signals sent at once would merge:
                        wait for the answer before the next)
  --stream              status registrations never run out: a printer's
                        statuses start again from the first once all were
                        sent, and a printer whose statuses are all alike
                        alternates them with a feed failure (code 16), so
                        every update is a change (with --update-interval 1
                        and N printers registered: N changes a second)
  --resend S            reply resend interval (default 1); --give-up S: stop
                        resending a reply after that many seconds (60, not
                        scaled)
  --remember S          seconds a processed request whose reply the client
                        never took is remembered, so that its late copies
                        are not processed again (300, not scaled); an
                        Unregister client and a Register client forget the
                        requests of their address
  --time-scale K        divide every interval by K
  --list-count N        the printer list's count field says N, whatever it
                        holds (a malformed list)
  --generate-printers N add N printers 1:10.(i/65536).(i/256%256).(i%256):1, of
                        model classes and print-server types 1..20 in turn,
                        with status reports and one further feature bit each
  --add-reply MODE      entry (default) | empty: the reply to Add printer
  --error-for C/S:CODE[:TIMES]  answer that request pair with ERROR CODE (the
                        first TIMES requests only); repeatable. Code 2 comes
                        with the text "Client not registered": a server
                        restarted under the client, for chosen requests
  --delay-for C/S:S     answer that request pair S seconds late; repeatable
  --hold-for C/S        answer that request pair only once the first SIGUSR1
                        has come (the requests held till then all go at that
                        step); repeatable
  --drop-reply-once C/S lose the first transmission of the first reply of
                        that pair (the resend timer sends it again)
  --require-registration  answer every request of a client that has not
                        registered (6/1) since this server started with
                        ERROR 2 "Client not registered": a server restarted
                        under its clients
  --stats FILE          at the end, {"received": datagrams, "retransmitted":
                        those of them marked RETRANSMIT, "resent": reply
                        fragments sent again} as JSON
  --log FILE            one JSON object per line for every datagram received:
                        {"t", "from", "len", "flags", "seq", "cli", "srv",
                         "command", "sub", "data" (hex), "dropped"}
"""
import _thread
import argparse
import collections
import json
import os
import random
import select
import signal
import socket
import struct
import sys
import threading
import time

ACK, FIN, RETRANSMIT, CONTINUE, ERROR, UNSOLICITED, DONE, PING = (
    0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80)
HEADER = struct.Struct(">BHHHHHIBB")
# While it sends a burst, the server takes aside what has come in after
# every so many datagrams, up to a bound.
TAKE_ASIDE_EVERY = 64
WAITING_MOST = 1 << 20
# Model classes of generated printers: the types of printers.def, refined
# classes, unknown printers, a print server without a printer model and the
# classes of the status-bit printers.
GENERATED_MODELS = [8, 3, 5, 0, 2, 7, 250, 251, 12, 999, 1005, 2001, 2500, 15, 13]

# Adapter variables: (group, index) -> (type, length); value bytes written
# by the client: type 1 and 3 length bytes, 2/4/6 one, 7 two, 5 four.
ADAPTER_VARS = {}
for _i, (_t, _l) in enumerate([(1, 6), (1, 6), (6, 1), (2, 1), (2, 1), (3, 7), (3, 7), (1, 3),
                               (2, 1), (6, 1), (3, 64), (3, 64), (1, 16), (1, 8), (2, 1)]):
    ADAPTER_VARS[(6, _i)] = (_t, _l)
for _g in (129, 130):
    for _i, (_t, _l) in enumerate([(6, 1), (3, 37), (6, 1), (7, 2), (7, 2), (6, 1), (6, 1),
                                   (1, 255)]):
        ADAPTER_VARS[(_g, _i)] = (_t, _l)
ADAPTER_VARS.update({(7, 0): (4, 1), (7, 1): (2, 1), (7, 2): (3, 25), (8, 0): (4, 1),
                     (9, 0): (4, 1), (10, 0): (4, 1), (10, 2): (5, 4), (10, 3): (5, 4),
                     (10, 4): (5, 4), (10, 5): (4, 1), (10, 6): (5, 4), (10, 8): (6, 1),
                     (10, 9): (4, 1), (10, 10): (4, 1), (144, 0): (2, 1)})
for _i in range(6):
    ADAPTER_VARS[(11, _i)] = (6, 1)


def wstr(text):
    b = text.encode("latin-1") if isinstance(text, str) else bytes(text)
    if len(b) > 255:
        b = b[:255]
    return bytes([len(b)]) + b + b"\0"


# Addresses by their wire form (kind 1: 6 bytes, kind 2: 7, kind 3: 5), as
# read so far, up to a bound.
ADDRESS_SIZES = {1: 6, 2: 7, 3: 5}
ADDRESS_TEXTS = {}
ADDRESS_TEXTS_MAX = 1 << 17


class Reader:
    def __init__(self, data):
        self.d, self.p = data, 0

    def take(self, n):
        if self.p + n > len(self.d):
            raise ValueError("short")
        b = self.d[self.p:self.p + n]
        self.p += n
        return b

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def string(self):
        n = self.u8()
        s = self.take(n + 1)[:n]
        return s.decode("latin-1")

    def address(self):
        # Every request names its printer: its address is read once.
        size = ADDRESS_SIZES.get(self.d[self.p]) if self.p < len(self.d) else None
        if size is not None:
            text = ADDRESS_TEXTS.get(self.d[self.p:self.p + size])
            if text is not None:
                self.p += size
                return text
        start = self.p
        text = self.read_address()
        if len(ADDRESS_TEXTS) < ADDRESS_TEXTS_MAX:
            ADDRESS_TEXTS[bytes(self.d[start:self.p])] = text
        return text

    def read_address(self):
        kind = self.u8()
        ip = ".".join(str(x) for x in self.take(4))
        if kind == 1:
            return "1:%s:%s" % (ip, chr(self.u8()))
        if kind == 2:
            return "2:%s:%d" % (ip, self.u16())
        if kind == 3:
            return "3:%s" % ip
        raise ValueError("address kind %d" % kind)

    def rest(self):
        return self.d[self.p:]


def encode_address(text):
    parts = text.split(":")
    kind = int(parts[0])
    ip = bytes(int(x) for x in parts[1].split("."))
    if kind == 1:
        return bytes([1]) + ip + parts[2].encode()
    if kind == 2:
        return bytes([2]) + ip + struct.pack(">H", int(parts[2]))
    return bytes([3]) + ip


def ip_of(address):
    return address.split(":")[1]


# --- encoders of the reply data ---

def encode_entry(p):
    out = encode_address(p["address"]) + wstr(p.get("name", "")) + wstr(p.get("desc", ""))
    out += wstr(p.get("community", "")) + struct.pack(
        ">HHH", p.get("model", 0), p.get("adapter", 0), p.get("features", 0))
    out += wstr(p.get("community_write", ""))
    g = p.get("general")
    if not g:
        return out + struct.pack(">H", 0)
    block = bytes([g.get("color", 0), g.get("duplex", 0)]) + struct.pack(">I", g.get("memory", 0))
    block += wstr(g.get("name", "")) + wstr(g.get("npa", "")) + wstr(g.get("serial", ""))
    if "extra" in g:
        block += bytes(g["extra"][:2])
    out += struct.pack(">H", len(block)) + block

    def lst(entries, body):
        if entries is None:
            return struct.pack(">H", 0)
        inner = bytes([len(entries)])
        for e in entries:
            b = body(e)
            inner += struct.pack(">H", len(b)) + b
        return struct.pack(">H", len(inner)) + inner

    out += lst(g.get("inputs"), lambda e: bytes(e.get("head", [0, 0, 0, 0])) + struct.pack(
        ">H", e.get("capacity", 0)) + wstr(e.get("name", "")) + bytes([e.get("last", 0)]))
    out += lst(g.get("outputs"), lambda e: struct.pack(">H", e.get("capacity", 0)) +
               wstr(e.get("name", "")) + bytes([e.get("number", 0)]))
    out += lst(g.get("options"), lambda e: wstr(e))
    out += lst(g.get("supplies"), lambda e: bytes([e.get("number", 0), e.get("second", 0)]) +
               wstr(e.get("text", "")))
    out += lst(g.get("heads"), lambda e: bytes([e.get("id", 0), e.get("location", 0)]) +
               wstr(e.get("desc", "")))
    return out


def encode_panel(p):
    fmt = p.get("format", 0)
    rows, cols = p.get("rows", 0), p.get("cols", 0)
    out = struct.pack(">HHHH", fmt, p.get("second", 0), rows, cols)
    if fmt != 100:
        raw = bytes.fromhex(p["text_hex"]) if "text_hex" in p else p.get("text", "").encode("latin-1")
        text = raw.ljust(rows * cols)[:rows * cols]
        out += text
        attributes = p.get("attributes")
        if attributes is None:
            out += b"\x01"
        else:
            out += b"\x00" + bytes.fromhex(attributes)
        return out
    if 0 < rows * cols < 100000:
        lines = p.get("lines", [])
        out += struct.pack(">H", len(lines)) + b"".join(wstr(x) for x in lines)
    leds = p.get("leds", [])
    out += struct.pack(">HH", p.get("lock", 0), len(leds))
    out += b"".join(struct.pack(">I", a) for a, _ in leds)
    out += b"".join(struct.pack(">I", b) for _, b in leds)
    return out


def encode_status(s):
    """Returns (command, sub, data) of one status update."""
    if "hex" in s:
        return 3, 4, bytes.fromhex(s["hex"])
    if "old" in s:
        return 3, 1, struct.pack(">HH", *s["old"])
    kind = s.get("kind", 1)
    out = bytes([kind]) + struct.pack(">H", s.get("event", 0))
    if kind in (1, 5, 6, 255):
        out += struct.pack(">H", s.get("code", 0))
    elif kind in (2, 3):
        blocks = s.get("blocks", [])
        out += struct.pack(">H", len(blocks))
        for b in blocks:
            vk = b.get("vkind", 0)
            out += bytes([b.get("area", 0), b.get("location", 0), b.get("id", 0),
                          b.get("alert", 0), vk])
            v = b.get("value", 0)
            if vk == 1:
                out += bytes([v & 0xFF])
            elif vk == 2:
                out += struct.pack(">H", v & 0xFFFF)
            elif vk == 3:
                out += struct.pack(">I", v & 0xFFFFFFFF)
            elif vk == 4:
                out += wstr(v)
    elif kind == 4:
        alerts = s.get("alerts", [])
        fields = ["severity", "training", "group", "index", "location", "code", "translation"]
        out += struct.pack(">HH", 8, len(alerts))
        for number, name in enumerate(fields, 1):
            out += struct.pack(">HH", number, len(alerts))
            out += b"".join(struct.pack(">I", a.get(name, 0)) for a in alerts)
        out += struct.pack(">HH", 8, len(alerts)) + b"".join(wstr(a.get("desc", "")) for a in alerts)
    return 3, 4, out


def encode_tag_definitions(defs):
    out = struct.pack(">H", len(defs))
    for index, d in enumerate(defs):
        t = d.get("type", 10)
        out += struct.pack(">HHH", d.get("command", 4), d.get("group", 0), index)
        out += wstr(d.get("name", "")) + wstr(d.get("desc", "")) + bytes([t, d.get("access", 1)])
        items = d.get("items", [])
        if t == 1:
            content = bytes([d.get("area", 0)])
        elif t == 2:
            content = bytes([d.get("area", 0)]) + struct.pack(">H", d.get("param", 0))
        elif t == 3:
            content = bytes([d.get("min", 0), d.get("max", 255)])
        elif t in (5, 6):
            content = struct.pack(">HH", d.get("min", 0) & 0xFFFF, d.get("max", 0) & 0xFFFF)
        elif t in (7, 8):
            content = struct.pack(">II", d.get("min", 0) & 0xFFFFFFFF, d.get("max", 0) & 0xFFFFFFFF)
        elif t in (4, 11, 12, 13, 14, 15, 16):
            content = struct.pack(">H", len(items))
        else:
            content = None
        if content is not None:
            out += bytes([len(content)]) + content + b"\0"
        if t in (4, 11, 12, 13, 14, 15, 16):
            width = {4: 1, 11: 1, 14: 1, 13: 2, 16: 2, 12: 4, 15: 4}[t]
            for value, text in items:
                out += value.to_bytes(width, "big") + wstr(text)
        if t == 9:
            out += b"\0"
    return out


def value_width(t):
    if t in (1, 2, 18):
        return "empty"
    if t == 3:
        return "string"
    if t in (4, 11, 14, 17):
        return 1
    if t in (5, 6, 13, 16):
        return 2
    if t in (7, 8, 12, 15, 9):
        return 4
    return 0


class Registrations:
    """The clients' registrations for updates, in the order they were made,
    with an index by (client, kind, printer) and the set of those that may
    still have updates to send: an unregistration and the timers' pass cost
    the same with thousands of registrations as with a few."""

    def __init__(self):
        self.made = {}        # serial -> registration, in the order made
        self.by_key = {}      # (addr, kind, printer) -> [registration, ...]
        self.live = {}        # serial -> registration with updates left
        self.serial = 0

    def __iter__(self):
        return iter(list(self.made.values()))

    def add(self, g):
        self.serial += 1
        g["serial"] = self.serial
        self.made[self.serial] = g
        self.by_key.setdefault((g["addr"], g["kind"], g["printer"]), []).append(g)
        self.live[self.serial] = g

    def take(self, addr, kind, printer):
        """Removes and returns the client's registrations of that kind for
        the printer, in the order made."""
        found = self.by_key.pop((addr, kind, printer), [])
        for g in found:
            del self.made[g["serial"]]
            self.live.pop(g["serial"], None)
        return found

    def drop_client(self, addr):
        for key in [k for k in self.by_key if k[0] == addr]:
            self.take(*key)

    def updating(self):
        """The registrations that may have updates left, in the order made."""
        return list(self.live.values())

    def retire(self, g):
        """A registration that has sent all its updates."""
        self.live.pop(g["serial"], None)


class Outgoing:
    def __init__(self, addr, cli, srv, command, sub, flags, fragments):
        self.addr, self.cli, self.srv = addr, cli, srv
        self.command, self.sub, self.flags = command, sub, flags
        self.fragments = fragments
        self.acked = set()
        self.created = self.last_send = time.monotonic()
        self.fins_seen = 0
        self.withheld = set()     # fragments not sent (yet)
        self.rest_due = None      # when the withheld ones go out


class Server:
    def __init__(self, args, fixture):
        self.args = args
        self.scale = max(args.time_scale, 0.001)
        self.fixture = fixture
        self.printers = {p["address"]: p for p in fixture.get("printers", [])}
        self.order = [p["address"] for p in fixture.get("printers", [])]
        self.servers = {s["address"]: s for s in fixture.get("print_servers", [])}
        self.defs = fixture.get("tag_definitions", [])
        self.def_index = {d["name"]: i for i, d in enumerate(self.defs)}
        self.random = random.Random(args.seed)
        self.steps = 0            # SIGUSR1s seen (--update-on-signal, --hold-for)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        # Room for bursts of requests (a client loading a long printer list).
        for option in (getattr(socket, "SO_RCVBUFFORCE", None), socket.SO_RCVBUF):
            try:
                if option is not None:
                    self.sock.setsockopt(socket.SOL_SOCKET, option, 8 << 20)
                    break
            except OSError:
                pass
        self.sock.bind((args.bind, args.port))
        self.log = open(args.log, "a", buffering=1) if args.log else None
        self.start = time.monotonic()
        self.incoming = {}        # (addr, cli) -> {"frags": {}, "last": None, "arrivals": {}}
        self.completed = {}       # (addr, cli) -> time
        self.completed_order = collections.deque()  # (time, key), oldest first
        self.outgoing = {}        # srv -> Outgoing
        self.next_srv = 1
        self.answering = None     # the request pair being answered, "C/S"
        self.clients = set()
        # dicts: addr, cli, kind ("panel"/"status"), printer, updates, next, step, due
        self.registrations = Registrations()
        self.next_sweep = time.monotonic() + 1
        self.scheduled = []       # (due, function): delayed requests
        # When the replies are next looked over for resends, the soonest an
        # update of a registration is due, and the steps every registration
        # has taken (timers).
        self.next_resend_pass = 0
        self.next_update = 0
        self.steps_passed = 0
        self.held = []            # (step, function): requests held until a step after it
        self.errors_used = {}     # (pair, printer id) -> errors sent
        self.dropped_once = set()  # pairs whose first reply lost its first transmission
        self.next_ping = time.monotonic() + self.interval(args.ping_interval) if args.ping_interval else None
        # Datagrams received, those the client sent again, and reply
        # fragments sent again (--stats).
        # Status reports sent (a registration's first and its updates).
        self.stats = {"received": 0, "retransmitted": 0, "resent": 0, "reports": 0}
        # Datagrams taken aside during a burst of sends, with the steps
        # counted when they came; sends since the socket was last read.
        self.waiting = collections.deque()
        self.sent_unread = 0

    def interval(self, seconds):
        return seconds / self.scale

    # --- sending ---

    def dropped(self):
        return self.args.drop > 0 and self.random.random() * 100 < self.args.drop

    def sendto(self, data, addr):
        if self.dropped():
            return
        try:
            self.sock.sendto(data, addr)
        except OSError:
            pass
        # A burst (every registration's update at once) would leave the
        # socket unread while the client answers it: what has come in is
        # taken aside now and then, and handled once the burst is out.
        self.sent_unread += 1
        if self.sent_unread >= TAKE_ASIDE_EVERY:
            self.take_aside()

    def take_aside(self):
        self.sent_unread = 0
        while len(self.waiting) < WAITING_MOST:
            try:
                data, addr = self.sock.recvfrom(65536, socket.MSG_DONTWAIT)
            except OSError:
                return
            self.waiting.append((data, addr, self.steps))

    def control(self, packet, flags, addr):
        head = bytearray(packet[:18].ljust(18, b"\0"))
        struct.pack_into(">H", head, 3, flags)
        self.sendto(bytes(head), addr)

    def new_srv(self):
        for _ in range(65536):
            srv = self.next_srv
            self.next_srv = (self.next_srv + 1) & 0xFFFF or 1
            if srv not in self.outgoing:
                return srv
        raise RuntimeError("no srv_ident free")

    def misbehaving(self):
        """True when the misbehaviour knobs act on the reply being made."""
        if self.answering is None:
            return False
        return not self.args.misbehave_for or self.answering in self.args.misbehave_for

    def reply(self, addr, cli, command, sub, data=b"", error=False, unsolicited=False):
        odd = self.misbehaving()
        for _ in range(max(self.args.replies, 1) if odd else 1):
            self.message(addr, cli, command, sub, data, error, unsolicited, odd)

    def message(self, addr, cli, command, sub, data, error, unsolicited, odd):
        size = max(self.args.fragment, 1)
        chunks = [data[i:i + size] for i in range(0, len(data), size)] or [b""]
        cut = odd and (self.args.partial or self.args.early_done)
        if cut and len(chunks) == 1:
            chunks.append(b"")
        srv = self.new_srv()
        flags = (ERROR if error else 0) | (UNSOLICITED if unsolicited else 0)
        fragments = []
        for seq, chunk in enumerate(chunks):
            f = flags | (CONTINUE if seq < len(chunks) - 1 else 0)
            fragments.append(HEADER.pack(0xBA, (len(data) + 11) & 0xFFFF, f, seq, cli, srv, 0,
                                         command, sub) + chunk)
        msg = Outgoing(addr, cli, srv, command, sub, flags, fragments)
        self.outgoing[srv] = msg
        if cut:
            self.sendto(fragments[0], addr)
            msg.withheld = set(range(1, len(fragments)))
            if self.args.early_done:
                self.control(fragments[0], DONE, addr)
                if not self.args.partial:
                    msg.rest_due = time.monotonic() + self.interval(self.args.rest_delay)
            return
        pair = "%d/%d" % (command, sub) if self.args.drop_reply_once else None
        if pair in self.args.drop_reply_once and pair not in self.dropped_once:
            # Lost on the way: the resend timer sends it again.
            self.dropped_once.add(pair)
            return
        self.send_fragments(msg, range(len(fragments)))

    def send_fragments(self, msg, seqs):
        order = list(seqs)
        if self.args.reorder == "reverse":
            order.reverse()
        elif self.args.reorder == "shuffle":
            self.random.shuffle(order)
        for i in order:
            self.sendto(msg.fragments[i], msg.addr)
            if self.args.duplicate:
                self.sendto(msg.fragments[i], msg.addr)

    def error(self, addr, cli, command, sub, code, text):
        self.reply(addr, cli, command, sub, struct.pack(">H", code) + wstr(text), error=True)

    # --- receiving ---

    def receive(self, flags=0):
        """Takes one datagram (flags: of recvfrom), those taken aside
        first; False when none came."""
        if self.waiting:
            self.datagram(*self.waiting.popleft())
            return True
        try:
            data, addr = self.sock.recvfrom(65536, flags)
        except OSError:
            return False
        self.datagram(data, addr)
        return True

    def datagram(self, data, addr, arrived=None):
        # The steps counted before the datagram is logged (or when it was
        # taken aside): a signal sent by a test that has seen it in the log
        # comes after it.
        arrived = self.steps if arrived is None else arrived
        dropped = self.dropped()
        self.stats["received"] += 1
        if self.log:
            entry = {"t": round(time.monotonic() - self.start, 4), "from": "%s:%d" % addr,
                     "len": len(data), "dropped": dropped}
            if len(data) >= 17:
                _, _, flags, seq, cli, srv, _, command, sub = HEADER.unpack(data[:17])
                entry.update(flags=flags, seq=seq, cli=cli, srv=srv, command=command, sub=sub,
                             data=data[17:].hex())
            self.log.write(json.dumps(entry) + "\n")
        if dropped or len(data) < 17:
            return
        _, _, flags, seq, cli, srv, _, command, sub = HEADER.unpack(data[:17])
        if flags & RETRANSMIT:
            self.stats["retransmitted"] += 1
        if flags & PING:
            return
        if flags & ACK:
            msg = self.outgoing.get(srv)
            if msg and msg.addr == addr:
                msg.acked.add(seq)
            return
        if flags & FIN:
            msg = self.outgoing.get(srv)
            if msg:
                msg.fins_seen += 1
                withheld = self.args.withhold_done + (
                    self.args.withhold_update_done if msg.flags & UNSOLICITED else 0)
                if msg.fins_seen <= withheld:
                    return
                del self.outgoing[srv]
                # The client holds the reply: the exchange is over, and the
                # request's number may serve a new request.
                self.completed.pop((msg.addr, msg.cli), None)
            self.control(data, DONE, addr)
            return
        if flags & DONE:
            return
        self.request_fragment(data, addr, flags, seq, cli, command, sub, arrived)

    def request_fragment(self, data, addr, flags, seq, cli, command, sub, arrived):
        key = (addr, cli)
        state = self.incoming.setdefault(key, {"frags": {}, "last": None, "arrivals": {}})
        arrivals = state["arrivals"].get(seq, 0) + 1
        state["arrivals"][seq] = arrivals
        if arrivals <= self.args.withhold_acks:
            return
        self.control(data, (flags & 0xFFFF) | ACK, addr)
        if key in self.completed:
            if not self.args.no_fin:
                self.control(HEADER.pack(0xBA, 11, FIN, 0, cli, 0, 0, command, sub), FIN, addr)
            return
        state["frags"][seq] = data[17:]
        if not flags & CONTINUE:
            state["last"] = seq
        last = state["last"]
        if last is None or any(i not in state["frags"] for i in range(last + 1)):
            return
        body = b"".join(state["frags"][i] for i in range(last + 1))
        del self.incoming[key]
        self.completed[key] = time.monotonic()
        self.completed_order.append((self.completed[key], key))
        if not self.args.no_fin:
            self.control(HEADER.pack(0xBA, 11, FIN, 0, cli, 0, 0, command, sub), FIN, addr)
        pair = "%d/%d" % (command, sub)
        if self.args.no_reply or pair in self.args.no_reply_for:
            return
        printer = self.addressed_printer(body) or {}
        if (arrived == 0 and (pair in self.args.hold_for or pair in printer.get("hold", []))
                or pair in printer.get("hold_each", [])):
            self.held.append((arrived, lambda: self.dispatch(addr, cli, command, sub, body)))
            return
        delay = self.delay_of(pair, body)
        if delay > 0:
            self.scheduled.append((time.monotonic() + self.interval(delay),
                                   lambda: self.dispatch(addr, cli, command, sub, body)))
            return
        self.dispatch(addr, cli, command, sub, body)

    def dispatch(self, addr, cli, command, sub, body):
        pair = "%d/%d" % (command, sub)
        if self.args.require_registration and pair != "6/1" and addr not in self.clients:
            self.error(addr, cli, command, sub, 2, "Client not registered")
            return
        code = self.forced_error(pair, body)
        if code is not None:
            text = "Client not registered" if code == 2 else "Forced error %d" % code
            self.error(addr, cli, command, sub, code, text)
            return
        self.answering = pair
        try:
            self.handle(addr, cli, command, sub, body)
        except (ValueError, KeyError, IndexError, struct.error) as e:
            self.error(addr, cli, command, sub, 2, "Bad request: %s" % e)
        finally:
            self.answering = None

    def addressed_printer(self, body):
        try:
            return self.printers.get(Reader(body).address())
        except (ValueError, IndexError):
            return None

    def delay_of(self, pair, body):
        p = self.addressed_printer(body)
        delay = (p or {}).get("delay", {}).get(pair, 0)
        for spec in self.args.delay_for:
            which, _, seconds = spec.partition(":")
            if which == pair:
                delay = max(delay, float(seconds))
        return delay

    def forced_error(self, pair, body):
        """The error code a request gets instead of its reply, or None: the
        knob --error-for C/S:CODE[:TIMES], or the printer's "errors" entry
        {"C/S": CODE} or {"C/S": [CODE, TIMES]} (the first TIMES requests)."""
        rules = []
        p = self.addressed_printer(body)
        for which, rule in (p or {}).get("errors", {}).items():
            rules.append((which, rule if isinstance(rule, list) else [rule, -1], id(p)))
        for spec in self.args.error_for:
            parts = spec.split(":")
            rules.append((parts[0], [int(parts[1]), int(parts[2]) if len(parts) > 2 else -1],
                          None))
        for which, (code, times), owner in rules:
            if which != pair:
                continue
            key = (which, owner)
            used = self.errors_used.get(key, 0)
            if times < 0 or used < times:
                self.errors_used[key] = used + 1
                return code
        return None

    # --- requests ---

    def printer(self, address):
        return self.printers.get(address)

    def print_server(self, address):
        return self.servers.get(ip_of(address))

    def handle(self, addr, cli, command, sub, body):
        pair = "%d/%d" % (command, sub)
        override = self.fixture.get("replies", {}).get(pair)
        if override:
            self.reply(addr, cli, override.get("command", command), override.get("sub", sub),
                       bytes.fromhex(override.get("data", "")), error=override.get("error", False))
            return
        r = Reader(body)
        if command == 6:
            self.server_info(addr, cli, sub, r)
        elif command == 1:
            self.printer_list(addr, cli, sub, r)
        elif command == 2:
            self.op_panel(addr, cli, sub, r)
        elif command == 3 and sub in (5, 6):
            address = r.address()
            if sub == 5:
                self.register(addr, cli, "status", address)
            else:
                self.unregister(addr, cli, "status", address, 3, 6)
        elif command in (4, 5) and sub in (240, 241):
            self.tag_vars(addr, cli, command, sub, r)
        elif (command, sub) in ((4, 1), (4, 2)):
            self.reply(addr, cli, command, sub)
        elif (command, sub) in ((4, 4), (5, 1)):
            r.address()
            self.reply(addr, cli, command, sub)
        elif (command, sub) == (5, 2):
            self.adapter_vars(addr, cli, r)
        elif (command, sub) == (7, 1):
            address = r.address()
            job = r.u16()
            if self.log:
                self.log.write(json.dumps({"job": job, "address": address, "user": r.string(),
                                           "name": r.string(), "printer": r.string()}) + "\n")
            self.reply(addr, cli, 7, 1)
        elif (command, sub) == (8, 1):
            self.reply(addr, cli, 8, 1)
        else:
            self.error(addr, cli, command, sub, 1, "Unknown request")

    def server_info(self, addr, cli, sub, r):
        if sub == 1:
            self.clients.add(addr)
            # A new client at this address (a program that got the port of
            # one that ended): the requests remembered of the earlier one,
            # its unregistration among them, would swallow the new one's.
            for key in [k for k in self.completed if k[0] == addr and k[1] != cli]:
                del self.completed[key]
            version = self.fixture.get("version", "Corvane stand-in\nstand-in")
            self.reply(addr, cli, 6, 1, version.encode("latin-1") + b"\0")
        elif sub == 2:
            self.clients.discard(addr)
            self.registrations.drop_client(addr)
            # The client has ended: a later program that gets the same port
            # starts its request numbers afresh and must not meet the
            # requests remembered of this one (all but this unregistration).
            for key in [k for k in self.completed if k[0] == addr and k[1] != cli]:
                del self.completed[key]
            self.reply(addr, cli, 6, 2)
        elif sub == 4:
            self.reply(addr, cli, 6, 5)
        elif sub == 6:
            self.reply(addr, cli, 6, 7, encode_tag_definitions(self.defs))
        elif sub == 8:
            self.reply(addr, cli, 6, 8)
        else:
            self.error(addr, cli, 6, sub, 1, "Unknown request")

    def printer_list(self, addr, cli, sub, r):
        if sub == 1:
            # A list longer than the count field holds: its low 16 bits.
            count = len(self.order) if self.args.list_count is None else self.args.list_count
            data = struct.pack(">H", count & 0xFFFF) + b"".join(
                encode_address(a) for a in self.order)
            self.reply(addr, cli, 1, 9, data)
            return
        address = r.address()
        p = self.printer(address)
        if sub == 3:
            name, read, write = r.string(), r.string(), r.string()
            ps = self.print_server(address)
            if p:
                self.error(addr, cli, 1, 3, 7, "Printer already listed")
            elif ps is not None and not ps.get("reachable", True):
                self.error(addr, cli, 1, 3, 14, "Print server not responding")
            else:
                new = {"address": address, "name": name, "desc": "", "community": read,
                       "community_write": write, "general": None}
                # A print server of the fixture gives its printers' kind.
                for key in ("model", "features", "desc", "statuses"):
                    if ps is not None and key in ps:
                        new[key] = ps[key]
                if ps is not None and "type" in ps:
                    new["adapter"] = ps["type"]
                self.printers[address] = new
                self.order.append(address)
                if self.args.add_reply == "entry":
                    self.reply(addr, cli, 1, 8, encode_entry(new))
                else:
                    self.reply(addr, cli, 1, 3)
            return
        if p is None:
            self.error(addr, cli, 1, sub, 4, "Printer not found")
            return
        if sub == 2:
            self.reply(addr, cli, 1, 8, encode_entry(p))
        elif sub == 4:
            del self.printers[address]
            self.order.remove(address)
            self.reply(addr, cli, 1, 4)
        elif sub == 5:
            p["name"], p["community"], p["community_write"] = r.string(), r.string(), r.string()
            self.reply(addr, cli, 1, 5)
            # Clients watching the printer's status learn that its entry changed.
            changed = encode_status({"kind": 1, "event": 0x0800, "code": 0})
            for g in self.registrations:
                if g["kind"] == "status" and g["printer"] == address:
                    self.reply(g["addr"], g["cli"], *changed, unsolicited=True)
        elif sub in (6, 7, 10):
            self.reply(addr, cli, 1, sub)
        else:
            self.error(addr, cli, 1, sub, 1, "Unknown request")

    def op_panel(self, addr, cli, sub, r):
        address = r.address()
        p = self.printer(address)
        if p is None:
            self.error(addr, cli, 2, sub, 4, "Printer not found")
            return
        panel = p.setdefault("panel", {"format": 0, "rows": 0, "cols": 0})
        if sub == 1:
            self.reply(addr, cli, 2, 7, encode_panel(panel))
        elif sub in (2, 3):
            panel["lock"] = 4 if sub == 2 else 3
            self.reply(addr, cli, 2, sub)
        elif sub == 4:
            self.register(addr, cli, "panel", address)
        elif sub == 5:
            self.unregister(addr, cli, "panel", address, 2, 5)
        elif sub == 6:
            r.u16()
            self.reply(addr, cli, 2, 6)
        else:
            self.error(addr, cli, 2, sub, 1, "Unknown request")

    def updates_of(self, kind, p):
        if kind == "status":
            return [encode_status(s) for s in p.get("statuses", [{"kind": 1, "code": 0}])]
        panels = [p.get("panel", {"format": 0})] + p.get("panels", [])
        return [(2, 7, encode_panel(x)) for x in panels]

    def register(self, addr, cli, kind, address):
        p = self.printer(address)
        if p is None:
            self.error(addr, cli, 3 if kind == "status" else 2, 5 if kind == "status" else 4,
                       4, "Printer not found")
            return
        updates = self.updates_of(kind, p)
        if self.args.stream and kind == "status" and len(set(updates)) == 1:
            updates = updates[:1] + [encode_status({"kind": 1, "code": 16})]
        command, sub, data = updates[0]
        self.stats["reports"] += kind == "status"
        self.reply(addr, cli, command, sub, data)
        due = time.monotonic() + self.interval(self.args.update_interval)
        self.registrations.add({"addr": addr, "cli": cli, "kind": kind, "printer": address,
                                "updates": updates, "next": 1, "step": self.steps, "due": due})
        self.next_update = min(self.next_update, due)

    def unregister(self, addr, cli, kind, address, command, sub):
        found = self.registrations.take(addr, kind, address)
        mode = self.args.unregister_reply
        if found and mode in ("both", "registration"):
            for g in found:
                self.reply(addr, g["cli"], command, sub)
        if not found or mode in ("both", "request"):
            self.reply(addr, cli, command, sub)

    def tag_values(self, command, address, group, index):
        key = "%d/%d" % (command, group) + ("" if index is None else "/%d" % index)
        owner = self.printer(address) if command == 4 else self.print_server(address)
        if owner is None:
            return None
        return owner.setdefault("tags", {}).setdefault(key, [])

    def encode_values(self, values):
        out = struct.pack(">H", len(values))
        for name, value in values:
            index = self.def_index[name]
            w = value_width(self.defs[index].get("type", 10))
            out += struct.pack(">H", index)
            if w == "empty":
                out += b"\0\0"
            elif w == "string":
                out += wstr(value)
            elif self.defs[index].get("type") == 9:
                out += bytes(int(x) for x in str(value).split("."))
            elif w:
                out += (int(value) & ((1 << (8 * w)) - 1)).to_bytes(w, "big")
        return out

    def decode_values(self, r):
        values = []
        for _ in range(r.u16()):
            index = r.u16()
            d = self.defs[index]
            w = value_width(d.get("type", 10))
            if w == "empty":
                r.take(2)
                value = ""
            elif w == "string":
                value = r.string()
            elif d.get("type") == 9:
                value = ".".join(str(x) for x in r.take(4))
            elif w:
                value = int.from_bytes(r.take(w), "big")
            else:
                value = None
            values.append([d["name"], value])
        return values

    def tag_vars(self, addr, cli, command, sub, r):
        address = r.address()
        group = r.u8()
        index = r.u16() if r.u8() == 1 else None
        values = self.tag_values(command, address, group, index)
        if values is None:
            self.error(addr, cli, command, sub, 4, "Printer not found")
            return
        if sub == 240:
            self.reply(addr, cli, command, 242, self.encode_values(values))
            return
        for name, value in self.decode_values(r):
            for pair in values:
                if pair[0] == name:
                    pair[1] = value
                    break
            else:
                values.append([name, value])
        self.reply(addr, cli, command, 241)

    def adapter_vars(self, addr, cli, r):
        address = r.address()
        ps = self.print_server(address)
        if ps is None or not ps.get("reachable", True):
            self.error(addr, cli, 5, 2, 14, "Print server not responding")
            return
        known = ps.setdefault("adapter_vars", {})
        op = r.u8()
        out = b"\0"
        while r.p < len(r.d):
            group, index = r.u8(), r.u8()
            key = "%d/%d" % (group, index)
            if op == 0:
                if key in known:
                    value = bytes.fromhex(known[key])
                    out += bytes([group, index, len(value)]) + value
            else:
                length = r.u8()
                t, _ = ADAPTER_VARS.get((group, index), (1, length))
                n = {1: length, 3: length, 2: 1, 4: 1, 6: 1, 7: 2, 5: 4}.get(t, 0)
                known[key] = r.take(n).hex()
        self.reply(addr, cli, 5, 3, out)

    # --- timers ---

    def timers(self):
        now = time.monotonic()
        due = [x for x in self.scheduled if x[0] <= now]
        self.scheduled = [x for x in self.scheduled if x[0] > now]
        steps = self.steps   # (the signal handler counts on meanwhile)
        due += [(now, function) for step, function in self.held if step < steps]
        self.held = [x for x in self.held if x[0] >= steps]
        for _, function in due:
            function()
        # The replies not taken whole yet and the registrations are looked
        # over only when something of them can be due: a pass over tens of
        # thousands of each at every tick would leave no time for them.
        if now >= self.next_resend_pass:
            self.next_resend_pass = now + min(self.interval(self.args.resend), 1.0) / 4
            self.resend_pass(now)
        if self.registrations_due(now):
            self.update_pass(now)
        if self.next_ping is not None and now >= self.next_ping:
            self.next_ping = now + self.interval(self.args.ping_interval)
            for addr in list(self.clients):
                self.sendto(HEADER.pack(0xBA, 11, PING, 0, 0, 0, 0, 6, 8), addr)
        if now >= self.next_sweep:
            self.next_sweep = now + 1
            # Oldest first: the sweep ends at the first request still remembered.
            order = self.completed_order
            while order and now - order[0][0] > self.args.remember:
                t, key = order.popleft()
                if self.completed.get(key) == t:
                    del self.completed[key]

    def registrations_due(self, now):
        """Whether a registration may have an update due: a step signalled
        that some have not taken yet, or the soonest due time passed."""
        if self.args.update_on_signal:
            return self.steps > self.steps_passed
        return now >= self.next_update

    def resend_pass(self, now):
        resend = self.interval(self.args.resend)
        give_up = self.args.give_up
        for srv, msg in list(self.outgoing.items()):
            if now - msg.created > give_up:
                del self.outgoing[srv]
                continue
            if msg.rest_due is not None and now >= msg.rest_due:
                rest = sorted(msg.withheld)
                msg.withheld, msg.rest_due, msg.last_send = set(), None, now
                self.send_fragments(msg, rest)
                continue
            if len(msg.acked) < len(msg.fragments) and now - msg.last_send >= resend:
                msg.last_send = now
                for seq, fragment in enumerate(msg.fragments):
                    if seq not in msg.acked and seq not in msg.withheld:
                        f = bytearray(fragment)
                        struct.pack_into(">H", f, 3, struct.unpack_from(">H", f, 3)[0] | RETRANSMIT)
                        self.stats["resent"] += 1
                        self.sendto(bytes(f), msg.addr)

    def update_pass(self, now):
        steps = self.steps   # (the signal handler counts on meanwhile)
        behind = False
        self.next_update = now + self.interval(self.args.update_interval)
        for g in self.registrations.updating():
            if self.args.stream and g["kind"] == "status" and g["next"] >= len(g["updates"]):
                g["next"] = 0
            if g["next"] >= len(g["updates"]):
                self.registrations.retire(g)
                continue
            if self.args.update_on_signal:
                if g["step"] >= steps:
                    continue
                g["step"] += 1
                behind = behind or g["step"] < steps
            elif now < g["due"]:
                self.next_update = min(self.next_update, g["due"])
                continue
            command, sub, data = g["updates"][g["next"]]
            g["next"] += 1
            g["due"] = now + self.interval(self.args.update_interval)
            self.stats["reports"] += g["kind"] == "status"
            self.reply(g["addr"], g["cli"], command, sub, data, unsolicited=True)
        # Registrations two or more steps behind take one more next pass.
        self.steps_passed = steps - 1 if behind else steps

    def run(self):
        print("corvaned: ready %d" % self.sock.getsockname()[1], flush=True)
        end = time.monotonic() + self.args.lifetime if self.args.lifetime else None
        tick = min(0.05, self.interval(self.args.resend) / 4)
        next_timers = 0
        while end is None or time.monotonic() < end:
            readable, _, _ = select.select([self.sock], [], [], 0 if self.waiting else tick)
            readable = readable or self.waiting
            # What has come in is taken without a wait for each datagram,
            # until the timers are due.
            if readable and self.receive():
                while time.monotonic() < next_timers and self.receive(socket.MSG_DONTWAIT):
                    pass
            now = time.monotonic()
            if now >= next_timers:
                next_timers = now + tick / 2
                self.timers()


def name_terminations():
    """A SIGTERM is taken by a thread that names its sender on standard
    error (pid 0: a process outside this pid namespace, as a sandbox's
    host), then ends the stand-in through the SIGTERM handler."""
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})

    def watch():
        info = signal.sigwaitinfo({signal.SIGTERM})
        try:
            with open("/proc/%d/cmdline" % info.si_pid, "rb") as f:
                sender = f.read().replace(b"\0", b" ").decode("latin-1").strip()
        except OSError:
            sender = "?"
        print("corvaned: terminated by SIGTERM from pid %d (uid %d): %s"
              % (info.si_pid, info.si_uid, sender), file=sys.stderr, flush=True)
        _thread.interrupt_main(signal.SIGTERM)
    threading.Thread(target=watch, daemon=True).start()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Corvane server stand-in")
    ap.add_argument("--fixture", default=os.path.join(here, "corvaned", "default.json"))
    ap.add_argument("--log")
    ap.add_argument("--bind", default="0.0.0.0")
    ap.add_argument("--port", type=int, default=9199)
    ap.add_argument("--fragment", type=int, default=1474)
    ap.add_argument("--reorder", choices=["none", "reverse", "shuffle"], default="none")
    ap.add_argument("--duplicate", action="store_true")
    ap.add_argument("--withhold-acks", type=int, default=0)
    ap.add_argument("--no-fin", action="store_true")
    ap.add_argument("--withhold-done", type=int, default=0)
    ap.add_argument("--withhold-update-done", type=int, default=0)
    ap.add_argument("--no-reply", action="store_true")
    ap.add_argument("--no-reply-for", action="append", default=[])
    ap.add_argument("--replies", type=int, default=1)
    ap.add_argument("--partial", action="store_true")
    ap.add_argument("--early-done", action="store_true")
    ap.add_argument("--rest-delay", type=float, default=0.5)
    ap.add_argument("--misbehave-for", action="append", default=[])
    ap.add_argument("--drop", type=float, default=0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--ping-interval", type=float, default=0)
    ap.add_argument("--update-interval", type=float, default=1)
    ap.add_argument("--update-on-signal", action="store_true")
    ap.add_argument("--stream", action="store_true")
    ap.add_argument("--resend", type=float, default=1)
    ap.add_argument("--give-up", type=float, default=60)
    ap.add_argument("--remember", type=float, default=300)
    ap.add_argument("--time-scale", type=float, default=1)
    ap.add_argument("--unregister-reply", choices=["both", "registration", "request"],
                    default="both")
    ap.add_argument("--list-count", type=int)
    ap.add_argument("--generate-printers", type=int, default=0)
    ap.add_argument("--add-reply", choices=["entry", "empty"], default="entry")
    ap.add_argument("--error-for", action="append", default=[])
    ap.add_argument("--delay-for", action="append", default=[])
    ap.add_argument("--hold-for", action="append", default=[])
    ap.add_argument("--drop-reply-once", action="append", default=[])
    ap.add_argument("--require-registration", action="store_true")
    ap.add_argument("--lifetime", type=float, default=0)
    ap.add_argument("--stats")
    args = ap.parse_args()
    with open(args.fixture) as f:
        fixture = json.load(f)
    for i in range(args.generate_printers):
        address = "1:10.%d.%d.%d:1" % (i // 65536 % 256, i // 256 % 256, i % 256)
        fixture.setdefault("printers", []).append({
            "address": address, "name": "gen%d" % i, "desc": "generated",
            "community": "public", "community_write": "private",
            "model": GENERATED_MODELS[i % len(GENERATED_MODELS)],
            "adapter": 1 + i % 20,
            # Every feature bit in turn, always with status reports.
            "features": 0x0080 | (1 << (i % 13)), "general": None})
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    name_terminations()
    server = Server(args, fixture)

    def step(*_):
        server.steps += 1
        print("corvaned: step %d" % server.steps, flush=True)
    signal.signal(signal.SIGUSR1, step)
    try:
        server.run()
    except KeyboardInterrupt:
        pass
    finally:
        if args.stats:
            with open(args.stats, "w") as f:
                json.dump(server.stats, f)


if __name__ == "__main__":
    main()

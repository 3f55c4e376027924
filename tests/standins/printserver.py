#!/usr/bin/env python3
"""Stand-in for the maker's print servers: the NPA management side over UDP.

Each print server of the fixture answers on its own address: requests on UDP
port 9300, acknowledgements of its reply datagrams arrive on UDP port 9301.
Written from the protocol's description; it shares no code with the product.

Packet layouts implemented here (all numbers big-endian):

  Request datagram (host -> print server, UDP 9300)
    0   2  INA header length: 5
    2   1  INA port (0x29 for the variable manager)
    3   4  packet id
    7   1  0xA5
    8   2  NPA length: data length + 3
    10  1  flags: 0x40 NPAP, 0x10 reply wanted
    11  1  command (0xE0)
    12  1  subcommand (0xD7: variable manager)
    13  n  data: byte 0 operation (0 read), then (group, item) pairs

  Reply datagram (print server -> host, from UDP 9300)
    0   2  N: rest of the INA header, 9 (with packet id) or 5
    2   2  acknowledgement number: reply id + sequence number (0: no ack)
    4   2  sequence number of the datagram within the reply
    6   1  INA port, as requested
    7   4  packet id of the request (only when N is 9)
    N+2 1  0xA5
        2  NPA length: bytes after this field
        1  flags: 0x10 reply, 0x40 NPAP, 0x20 more datagrams follow,
           0x80 error with kind 0x0c (0x84 data error, 0x88 command error)
        1  command
        1  subcommand (only in the datagram of sequence 0)
        n  this datagram's part of the reply data

  Acknowledgement (host -> print server, UDP 9301): the 2 bytes of the
  reply's acknowledgement number.

  Reply data of the variable manager (our choice where the host does not
  fix it):
    model code (request 00 06 15): 00 06 15 00 M M   (M: 16-bit model code)
                                   00 06 15 04       (no model code: result 4)
    port table (request 00 06 0C): 00 06 0C 00 then 8 slots of 2 bytes
                                   (kind, index); kind 0xFF is an empty slot
    port query (00 then pairs):    00, then per requested pair of one port
                                   G a 01 S  (state byte S: 0 ready, 1 absent)
                                   G b L text (the attached printer)

Fixture (JSON, --fixture): {"servers": [{"address": "127.0.2.1",
  "model": 131 | null | "data-error" | "cmd-error",
  "slots": [1, 0, ...], "answers": {"129": [0, "Printer text"], ...},
  "reply_group": {"129": 17},        # answer a group under another number
  "split": 1, "duplicate": false, "reorder": [2, 0, 1],
  "drop": [0], "drop_requests": 0, "silent": false, "packet_id": true,
  "ack": true, "bad_length": false, "port_table_error": null}]}
Knobs: split replies into that many datagrams; send each twice; send them in
the given order; drop the reply datagrams of those ordinals (counted over the
server's life); ignore the first requests; never answer; omit the packet id;
send acknowledgement number 0; corrupt the NPA length of the first reply.
Log (--log): one JSON object per line for every request and acknowledgement.
"""
import argparse
import json
import selectors
import socket
import sys

REQ_PORT = 9300
ACK_PORT = 9301


class Server:
    def __init__(self, conf, log):
        self.conf = conf
        self.log = log
        self.addr = conf["address"]
        self.reply_id = 0x100
        self.sent_datagrams = 0
        self.requests = 0
        self.corrupted = False
        self.req = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.req.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.req.bind((self.addr, REQ_PORT))
        self.ack = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.ack.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.ack.bind((self.addr, ACK_PORT))

    def record(self, kind, peer, packet, **extra):
        entry = {"server": self.addr, "kind": kind, "peer": "%s:%d" % peer,
                 "hex": packet.hex()}
        entry.update(extra)
        self.log.write(json.dumps(entry) + "\n")
        self.log.flush()

    def reply_data(self, data):
        """The reply data and flags for one variable-manager request."""
        c = self.conf
        if len(data) < 1 or data[0] != 0:
            return bytes([0x00]), 0x88
        if data[1:3] == b"\x06\x15":
            model = c.get("model")
            if model is None:
                return bytes([0, 6, 0x15, 4]), 0
            if model == "data-error":
                return bytes([0, 6, 0x15, 4]), 0x84
            if model == "cmd-error":
                return bytes([0, 6, 0x15, 4]), 0x88
            return bytes([0, 6, 0x15, 0, (model >> 8) & 0xFF, model & 0xFF]), 0
        if data[1:3] == b"\x06\x0c":
            err = c.get("port_table_error")
            slots = list(c.get("slots", []))[:8]
            slots += [0xFF] * (8 - len(slots))
            body = bytes([0, 6, 0x0C, 0])
            for i, kind in enumerate(slots):
                body += bytes([kind & 0xFF, i])
            return body, (err or 0)
        # Port query: pairs (group, item), two per port.
        pairs = [(data[i], data[i + 1]) for i in range(1, len(data) - 1, 2)]
        answers = c.get("answers", {})
        regroup = c.get("reply_group", {})
        out = bytes([0])
        for k in range(0, len(pairs) - 1, 2):
            (g, a), (_, b) = pairs[k], pairs[k + 1]
            state, text = answers.get(str(g), [1, ""])
            rg = regroup.get(str(g), g)
            t = text.encode("latin-1")
            out += bytes([rg, a, 1, state]) + bytes([rg, b, len(t)]) + t
        return out, 0

    def datagrams(self, ina_port, packet_id, command, sub, data, err):
        c = self.conf
        parts = max(1, int(c.get("split", 1)))
        size = max(1, -(-len(data) // parts))
        chunks = [data[i:i + size] for i in range(0, len(data), size)] or [b""]
        self.reply_id = (self.reply_id + 0x40) & 0x7FFF or 0x100
        grams = []
        for seq, chunk in enumerate(chunks):
            flags = 0x50 | (0x20 if seq < len(chunks) - 1 else 0) | err
            body = bytes([flags, command]) + (bytes([sub]) if seq == 0 else b"") + chunk
            npa = bytes([0xA5]) + len(body).to_bytes(2, "big") + body
            if c.get("bad_length") and not self.corrupted:
                npa = bytes([0xA5]) + (len(body) + 1).to_bytes(2, "big") + body
                self.corrupted = True
            ack = (self.reply_id + seq) & 0xFFFF if c.get("ack", True) else 0
            if c.get("packet_id", True):
                ina = (9).to_bytes(2, "big") + ack.to_bytes(2, "big") + seq.to_bytes(2, "big") \
                    + bytes([ina_port]) + packet_id.to_bytes(4, "big")
            else:
                ina = (5).to_bytes(2, "big") + ack.to_bytes(2, "big") + seq.to_bytes(2, "big") \
                    + bytes([ina_port])
            grams.append(ina + npa)
        order = c.get("reorder")
        if order and len(order) == len(grams):
            grams = [grams[i] for i in order]
        if c.get("duplicate"):
            grams = [g for g in grams for _ in (0, 1)]
        return grams

    def on_request(self):
        pkt, peer = self.req.recvfrom(2048)
        self.requests += 1
        ok = len(pkt) >= 13 and pkt[0:2] == b"\x00\x05" and pkt[7] == 0xA5
        ina_port = pkt[2] if len(pkt) > 2 else 0
        packet_id = int.from_bytes(pkt[3:7], "big") if len(pkt) >= 7 else 0
        data = pkt[13:] if ok else b""
        self.record("request", peer, pkt, ina_port=ina_port, packet_id=packet_id,
                    command=pkt[11] if ok else None, subcommand=pkt[12] if ok else None,
                    data=data.hex())
        if not ok or self.conf.get("silent"):
            return
        if self.requests <= int(self.conf.get("drop_requests", 0)):
            return
        if (int.from_bytes(pkt[8:10], "big") != len(pkt) - 10 or pkt[10] & 0x10 == 0):
            return
        command, sub = pkt[11], pkt[12]
        if command == 0xE0 and sub == 0xD7:
            body, err = self.reply_data(data)
        else:
            body, err = b"", 0x80
        drop = set(self.conf.get("drop", []))
        for g in self.datagrams(ina_port, packet_id, command, sub, body, err):
            n = self.sent_datagrams
            self.sent_datagrams += 1
            if n in drop:
                continue
            self.req.sendto(g, peer)

    def on_ack(self):
        pkt, peer = self.ack.recvfrom(64)
        self.record("ack", peer, pkt)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--fixture", required=True)
    ap.add_argument("--log", default="/dev/null")
    ap.add_argument("--ready", help="file created once every socket is bound")
    args = ap.parse_args()
    with open(args.fixture) as f:
        fixture = json.load(f)
    log = open(args.log, "a")
    servers = [Server(c, log) for c in fixture["servers"]]
    sel = selectors.DefaultSelector()
    for s in servers:
        sel.register(s.req, selectors.EVENT_READ, s.on_request)
        sel.register(s.ack, selectors.EVENT_READ, s.on_ack)
    if args.ready:
        open(args.ready, "w").close()
    while True:
        for key, _ in sel.select():
            key.data()


if __name__ == "__main__":
    sys.exit(main())

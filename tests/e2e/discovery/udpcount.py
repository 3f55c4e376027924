"""Counts the UDP datagrams sent on the sandbox's loopback, by destination
(address, port), without tcpdump: a packet socket on "lo" sees each
datagram as it goes out. It counts what a refusing host got, where no relay
can stand (a relay would answer for the port).

    counter = UdpCounter().start()
    ... run the program ...
    counter.caught_up()           # every datagram sent before is counted
    counter.count("127.0.90.30", 161)

caught_up() sends a marker datagram of its own and waits until the counter
has seen it: the packet socket takes datagrams as they are sent, in order.
(Only a socket of every protocol sees what goes out; one bound to IP sees
the loopback's datagrams when they come in, on another CPU's queue.)
"""
import socket
import struct
import threading
import time

ETH_P_ALL = 0x0003
ETH_P_IP = 0x0800
PACKET_OUTGOING = 4
SOL_PACKET = 263
PACKET_STATISTICS = 6
SO_RCVBUFFORCE = 33
MARKER = b"udpcount marker "


class UdpCounter:
    def __init__(self):
        self.sock = socket.socket(socket.AF_PACKET, socket.SOCK_DGRAM, socket.htons(ETH_P_ALL))
        self.sock.setsockopt(socket.SOL_SOCKET, SO_RCVBUFFORCE, 16 << 20)
        self.sock.bind(("lo", ETH_P_ALL))
        self.sock.settimeout(0.2)
        self.marker = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.marker.bind(("127.0.0.1", 0))
        self.lock = threading.Lock()
        self.counts = {}
        self.markers_sent = 0
        self.markers_seen = 0
        self.drops = 0
        self.stopping = False
        self.thread = None

    def start(self):
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        return self

    def count(self, address, port):
        with self.lock:
            return self.counts.get((address, port), 0)

    def caught_up(self, timeout=60):
        """Whether every datagram sent before the call was counted within
        timeout seconds."""
        with self.lock:
            self.markers_sent += 1
            n = self.markers_sent
        self.marker.sendto(MARKER + str(n).encode(), self.marker.getsockname())
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                if self.markers_seen >= n:
                    return True
            time.sleep(0.01)
        return False

    def lost(self):
        """Datagrams the packet socket had no room for (the counts are then
        short)."""
        stats = self.sock.getsockopt(SOL_PACKET, PACKET_STATISTICS, 8)
        with self.lock:
            self.drops += struct.unpack("II", stats)[1]
            return self.drops

    def stop(self):
        self.stopping = True
        if self.thread is not None:
            self.thread.join(timeout=5)
        self.sock.close()
        self.marker.close()

    def _run(self):
        while not self.stopping:
            try:
                packet, (_, protocol, kind, _, _) = self.sock.recvfrom(65535)
            except socket.timeout:
                continue
            if (kind != PACKET_OUTGOING or protocol != ETH_P_IP or len(packet) < 20
                    or packet[9] != socket.IPPROTO_UDP):
                continue
            header = (packet[0] & 0x0F) * 4
            if len(packet) < header + 8:
                continue
            to = (socket.inet_ntoa(packet[16:20]),
                  struct.unpack("!H", packet[header + 2:header + 4])[0])
            payload = packet[header + 8:]
            with self.lock:
                if payload.startswith(MARKER):
                    self.markers_seen = max(self.markers_seen, int(payload[len(MARKER):]))
                else:
                    self.counts[to] = self.counts.get(to, 0) + 1

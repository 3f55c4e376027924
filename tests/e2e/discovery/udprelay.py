"""A UDP relay for the discovery tests: it stands on front addresses (UDP
port 161) in place of an SNMP agent and passes requests on to a real agent
(snmpd on another address) and the replies back, misbehaving on purpose:

  drop    ordinals of the requests to a front address that are dropped
          ("all": nothing is passed on and nothing answers: a silent host
          that sends no ICMP either)
  delay   {ordinal: seconds}: replies held back that long before they go
          out (replies are counted per front address in the order the agent
          sends them)

quiet_route(network) makes a whole network silent without a relay: it is
routed to a link whose other end is down, where every datagram is dropped
and nothing answers (no ICMP either).

Ordinals start at 0 and count over the relay's life. The relay runs in a
thread of the test; requests(front) tells how many requests arrived there,
arrivals(front) when (time.monotonic() as each was read) and
clients(front) from which addresses (address, port), and caught_up()
returns once it has read every datagram sent to it before.
"""
import heapq
import selectors
import socket
import subprocess
import threading
import time

PORT = 161


def quiet_route(network, link="quiet0"):
    """Routes network ("10.98.0.0/16") to a new link whose other end is down."""
    for command in [["link", "add", link, "type", "veth", "peer", "name", link + "peer"],
                    ["link", "set", link, "arp", "off"], ["link", "set", link, "up"],
                    ["route", "add", network, "dev", link]]:
        subprocess.run(["ip", *command], check=True)


class Route:
    def __init__(self, back=None, drop=(), delay=None):
        self.back = back
        self.drop = drop if drop == "all" else set(drop)
        self.delay = dict(delay or {})
        self.requests = 0
        self.arrivals = []
        self.replies = 0
        self.clients = []


class UdpRelay:
    def __init__(self, routes):
        """routes: {front address: Route}"""
        self.routes = routes
        self.sel = selectors.DefaultSelector()
        self.lock = threading.Lock()
        self.held = []          # (due, seq, socket, data, address)
        self.seq = 0
        self.backs = {}         # (front, client) -> socket toward the agent
        self.stopping = False
        self.thread = None
        self.idle_passes = 0    # passes of the loop that found nothing to read

    def start(self):
        for front in self.routes:
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind((front, PORT))
            s.setblocking(False)
            self.sel.register(s, selectors.EVENT_READ, ("front", front))
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        return self

    def requests(self, front):
        with self.lock:
            return self.routes[front].requests

    def arrivals(self, front):
        with self.lock:
            return list(self.routes[front].arrivals)

    def clients(self, front):
        with self.lock:
            return list(self.routes[front].clients)

    def caught_up(self, timeout=60):
        """Returns once the relay has read (and counted) every datagram that
        reached it before the call: two passes of its loop have found
        nothing to read since. Whether it did within timeout seconds."""
        with self.lock:
            want = self.idle_passes + 2
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                if self.idle_passes >= want:
                    return True
            time.sleep(0.01)
        return False

    def stop(self):
        self.stopping = True
        if self.thread is not None:
            self.thread.join(timeout=5)
        for key in list(self.sel.get_map().values()):
            key.fileobj.close()
        self.sel.close()

    def _back_socket(self, front, client):
        s = self.backs.get((front, client))
        if s is None:
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind(("127.0.0.1", 0))
            s.setblocking(False)
            self.sel.register(s, selectors.EVENT_READ, ("back", front, client))
            self.backs[(front, client)] = s
        return s

    def _front_socket(self, front):
        for key in self.sel.get_map().values():
            if key.data == ("front", front):
                return key.fileobj
        raise KeyError(front)

    def _send(self, sock, data, address, delay):
        if delay <= 0:
            sock.sendto(data, address)
            return
        self.seq += 1
        heapq.heappush(self.held, (time.monotonic() + delay, self.seq, sock, data, address))

    def _run(self):
        while not self.stopping:
            wait = 0.05
            if self.held:
                wait = max(0.0, min(wait, self.held[0][0] - time.monotonic()))
            ready = self.sel.select(wait)
            if not ready:
                with self.lock:
                    self.idle_passes += 1
            for key, _ in ready:
                data, source = key.fileobj.recvfrom(65536)
                if key.data[0] == "front":
                    self._request(key.data[1], data, source)
                else:
                    self._reply(key.data[1], key.data[2], data)
            now = time.monotonic()
            while self.held and self.held[0][0] <= now:
                _, _, sock, data, address = heapq.heappop(self.held)
                sock.sendto(data, address)

    def _request(self, front, data, client):
        route = self.routes[front]
        with self.lock:
            ordinal = route.requests
            route.requests += 1
            route.arrivals.append(time.monotonic())
            if client not in route.clients:
                route.clients.append(client)
        if route.drop == "all" or ordinal in route.drop or route.back is None:
            return
        self._back_socket(front, client).sendto(data, (route.back, PORT))

    def _reply(self, front, client, data):
        route = self.routes[front]
        with self.lock:
            ordinal = route.replies
            route.replies += 1
        self._send(self._front_socket(front), data, client, route.delay.get(ordinal, 0))

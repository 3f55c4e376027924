"""Shared pieces of the printer end-to-end tests: fixtures of the server
stand-in (printers, print servers, tag definitions), its start with knobs,
host names in the sandbox's /etc/hosts, and runners of the installed
commands and of the printer driver."""
import copy
import json
import os
import re
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/e2e/client"))
import clientlib  # noqa: E402
from e2e import BIN, BUILD, ETC, SRC, Checker, run  # noqa: E402,F401

DRIVER = os.path.join(BUILD, "tests/e2e/printers/printers_driver")
RESOLVERD = os.path.join(SRC, "tests/standins/resolverd.py")
WORK = "/tmp/printers"
ENV = {"LANG": "C", "LC_MESSAGES": None, "LC_ALL": None, "DISPLAY": None,
       "ASAN_OPTIONS": "detect_leaks=0"}
CONNECTED = "{0}: Connecting to Corvane server localhost ...Connected.\n"

# A datagram's flag of a resent request.
RETRANSMIT = 0x04
# Feature bits of printer entries.
REG_STATUS, REG_OPPANEL, RESET_ADAPTER = 0x80, 0x20, 0x08

HOSTS = {"10.2.0.1": "alpha.lab", "10.2.0.2": "beta.lab", "10.2.0.3": "gamma.lab",
         "10.2.0.4": "delta.lab", "10.2.0.5": "eps.lab", "10.2.0.6": "zeta.lab"}


def name_hosts():
    """Host names of the fixture's printers (the sandbox has its own /etc)."""
    with open("/etc/hosts", "a") as f:
        for address, name in HOSTS.items():
            f.write("%s %s\n" % (address, name))


class NameServer:
    """The site's name server: the resolver stand-in (tests/standins/
    resolverd.py) on 127.0.0.53 (listen) with its answers
    ("ADDRESS=NAME[@SECONDS]", "ADDRESS=!MODE" for a hostile one, every
    other query unanswered) and its flags ("--loss", "0.1", ...), and the
    sandbox's resolver pointed at it, or at the name servers of servers in
    turn (with the options line of resolv.conf: "timeout:2" by default, so
    that a name is waited for two seconds at each of its attempts; None:
    no options line) by the hosts line (HOSTS: after /etc/hosts)."""

    # Hosts lines of nsswitch.conf: the hosts file, then DNS, as most hosts
    # have it; DNS first; and with a module between them that no host has,
    # which glibc passes over, so that the lookups take the system's way of
    # every other module.
    HOSTS = "files dns"
    DNS_FIRST = "dns files"
    OTHER_MODULE = "files nosuchmodule dns"

    def __init__(self, *answers, hosts=HOSTS, options="timeout:2", flags=(),
                 listen="127.0.0.53", servers=None):
        self.set_hosts(hosts)
        point_resolver(options, servers or [listen])
        self.log_file = os.path.join(WORK, "resolver-%s.log" % listen)
        self.p = subprocess.Popen([sys.executable, RESOLVERD, "--listen", listen, "--log",
                                   self.log_file] + list(flags) + list(answers),
                                  stdout=subprocess.PIPE, text=True)
        self.p.stdout.readline()

    @staticmethod
    def set_hosts(line):
        """Sets the hosts line of /etc/nsswitch.conf."""
        with open("/etc/nsswitch.conf") as f:
            lines = [x for x in f if not x.startswith("hosts:")]
        with open("/etc/nsswitch.conf", "w") as f:
            f.writelines(lines + ["hosts: %s\n" % line])

    def queries(self, address):
        """The reverse queries it has had for an address."""
        name = ".".join(reversed(address.split("."))) + ".in-addr.arpa"
        try:
            with open(self.log_file) as f:
                return sum(1 for line in f if line.split() == ["12", name])
        except FileNotFoundError:
            return 0

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.p.terminate()
        self.p.wait()


class Dnsmasq:
    """The site's name server as a real one: Debian's dnsmasq, holding the
    names of a hosts file of its own (names: {address: name}) and, for long
    lists, names it makes of the addresses of a range (synth: (first, last)
    gives hA-B-C-D.DOMAIN); it answers other reverse queries of private
    addresses with "no such name". Its socket holds 256 queries at the
    system's default size and drops the rest of a burst. It listens on
    127.0.0.53, or behind a path of delay seconds (resolverd.py --forward
    on 127.0.0.53, which lets a burst reach it as a burst); the sandbox's
    resolver is pointed at it and the hosts line set."""

    DOMAIN = "dns.lab"
    NAMES = os.path.join(WORK, "dnsmasq.hosts")

    def __init__(self, names=None, synth=None, delay=0, hosts=NameServer.HOSTS):
        NameServer.set_hosts(hosts)
        point_resolver()
        listen = "127.0.0.54" if delay else "127.0.0.53"
        argv = ["dnsmasq", "--keep-in-foreground", "--log-facility=-", "--user=root",
                "--pid-file=", "--no-resolv", "--no-hosts", "--bogus-priv", "--bind-interfaces",
                "--listen-address=" + listen]
        if names:
            with open(self.NAMES, "w") as f:
                f.writelines("%s %s\n" % item for item in names.items())
            argv.append("--addn-hosts=" + self.NAMES)
        if synth:
            argv.append("--synth-domain=%s,%s,%s,h" % (self.DOMAIN, synth[0], synth[1]))
        self.procs = []
        self.p = self.start(argv, "read " + self.NAMES if names else "started")
        if delay:
            self.procs.append(subprocess.Popen(
                [sys.executable, RESOLVERD, "--forward", listen, "--delay", str(delay)],
                stdout=subprocess.PIPE, text=True))
            self.procs[-1].stdout.readline()

    def start(self, argv, ready):
        """Starts dnsmasq and waits for the line of its log that begins with
        ready; its further log is kept."""
        p = subprocess.Popen(argv, stderr=subprocess.PIPE, text=True)
        self.procs.append(p)
        self.log = []
        for line in p.stderr:
            self.log.append(line)
            if line.split(":", 1)[-1].strip().startswith(ready):
                break
        else:
            raise RuntimeError("dnsmasq did not start: " + "".join(self.log))
        threading.Thread(target=lambda: self.log.extend(p.stderr), daemon=True).start()
        return p

    @classmethod
    def name_of(cls, address):
        """The name it makes of an address."""
        return "h%s.%s" % (address.replace(".", "-"), cls.DOMAIN)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for p in reversed(self.procs):
            p.terminate()
            p.wait()


def point_resolver(options=None, servers=("127.0.0.53",)):
    """Points the sandbox's resolver at the name servers (on 127.0.0.53 by
    default), with an options line when given ("timeout:6 attempts:2")."""
    if os.path.lexists("/etc/resolv.conf"):
        os.unlink("/etc/resolv.conf")
    with open("/etc/resolv.conf", "w") as f:
        f.write("".join("nameserver %s\n" % s for s in servers) +
                ("options %s\n" % options if options else ""))
    os.makedirs(WORK, exist_ok=True)


def printer(address, name, adapter, features=REG_STATUS, model=8, statuses=None, **more):
    p = {"address": address, "name": name, "desc": "Laser %s" % name, "community": "pub-" + name,
         "community_write": "wr-" + name, "model": model, "adapter": adapter,
         "features": features, "general": None,
         "statuses": statuses if statuses is not None else [{"kind": 1, "code": 0},
                                                            {"kind": 1, "code": 0}]}
    p.update(more)
    return p


def shipped_types():
    """[(type id, directory, has a panel)] of every printer type the installed
    printers.def lists, in its order; a type has a panel when its directory
    holds an oppanel.def."""
    pixmap = os.path.join(ETC, "pixmap")
    with open(os.path.join(pixmap, "printers.def"), encoding="latin-1") as f:
        text = re.sub(r"/\*.*?\*/", "", f.read(), flags=re.S)
    start = text.index("{")
    lines = re.findall(r'"([^"]*)"', text[start + 1:text.index("}", start)])
    types = []
    for line in lines[1:1 + int(lines[0])]:
        type_id, directory = line.split()[:2]
        types.append((int(type_id), directory,
                      os.path.isfile(os.path.join(pixmap, directory, "oppanel.def"))))
    return types


def panel_report(text):
    """A stand-in panel report of 2 lines of 20 characters, every cell and
    light plain: long enough for the panel of any type."""
    return {"format": 0, "rows": 2, "cols": 20, "text": text.ljust(40)[:40],
            "attributes": "01" * 48, "lock": 3}


def type_printers(features):
    """One printer of every shipped type, named type<id> (three digits, so
    that the names sort as the ids), whose panel reports "READY type<id>"."""
    out = []
    for i, (type_id, directory, _) in enumerate(shipped_types()):
        name = "type%03d" % type_id
        out.append(printer("1:10.2.1.%d:1" % (i + 1), name, 4, features=features, model=type_id,
                           desc="%s printer" % directory, panel=panel_report("READY " + name),
                           panels=[]))
    return out


def tag(command, group, name, desc, type_, access=2, **more):
    d = {"command": command, "group": group, "name": name, "desc": desc, "type": type_,
         "access": access}
    d.update(more)
    return d


class Standin(clientlib.Standin):
    """corvaned on port 9199 with a fixture and knobs, logging to a file."""

    def __init__(self, fixture, *knobs, name="corvaned"):
        os.makedirs(WORK, exist_ok=True)
        self.fixture_path = os.path.join(WORK, name + ".json")
        with open(self.fixture_path, "w") as f:
            json.dump(fixture, f)
        super().__init__("--fixture", self.fixture_path, *knobs,
                         log=os.path.join(WORK, name + ".log"))

    def requests(self):
        """(command, sub, data bytes) of every request datagram taken, in
        order: each first sending, and a resent one (its flag 0x04) only
        where no sending of it came in before. A sending is told from a
        resending by that flag, never by its numbers alone: every program
        numbers its requests from 1 again, and a later program may be given
        the port of an earlier one."""
        out = []
        seen = set()
        for d in self.datagrams():
            if "command" not in d or d["flags"] & 0xC3 or d.get("dropped"):
                continue
            key = (d["from"], d["cli"], d["seq"])
            if d["flags"] & RETRANSMIT and key in seen:
                continue
            seen.add(key)
            out.append((d["command"], d["sub"], bytes.fromhex(d["data"])))
        return out

    def pairs(self):
        return [(c, s) for c, s, _ in self.requests()]


def command(name, *args, env=None, timeout=120, user=None):
    e = dict(ENV)
    if env:
        e.update(env)
    return run([os.path.join(BIN, name), "-S", "127.0.0.1"] + [str(a) for a in args], env=e,
               timeout=timeout, user=user)


def driver(*args, timeout=120, env=None, cwd=None, user=None):
    e = dict(ENV)
    if env:
        e.update(env)
    return run([DRIVER] + [str(a) for a in args], env=e, timeout=timeout, cwd=cwd, user=user)


def after_connect(result, name):
    """Standard error without the connection line."""
    prefix = CONNECTED.format(name)
    return result.err[len(prefix):] if result.err.startswith(prefix) else result.err


def deep(x):
    return copy.deepcopy(x)

"""Real SNMP agents for the discovery tests: Debian's snmpd, run inside the
test's sandbox, answering on many loopback addresses.

One snmpd serves one kind of device on any number of 127.x addresses (its
agentAddress lines carry at most 100 addresses each); the device's objects
are `override` lines of a private configuration file (-C -c), and the daemon
runs with MIBS= so that nothing depends on MIB text files.

The maker's objects live under the enterprise number chosen for the product
(data/mib/README.md); the identification values are the ones fixed there.
"""
import os
import shutil
import subprocess
import time

ENTERPRISE = "1.3.6.1.4.1.32473"
NUM_PORTS = ENTERPRISE + ".1.1.1.0"        # adapter.vnthdwr.vnthdwrNumPorts.0
IDENT = ENTERPRISE + ".1.2.14.0"           # adapter.opsys.14.0
CARD_EC = ENTERPRISE + ".1.2.3.0"          # adapter.opsys.opsysCardEC.0
PRINTER_NAME = ENTERPRISE + ".2.1.1.1.2.1"  # printer.prtgen...prtgenPrinterName.1
GD_STATUS_ID = "1.3.6.1.4.1.11.2.3.9.1.1.7.0"  # JetDirect gdStatusId.0

ID_HALVERN = "HAL0001"
ID_HALVERN_JQ = "HJQ0002"
MODEL_Q9700 = "Q9700"


def record_line(address, port, read, write, type_text, host, model):
    """A line of lanscout's database file or standard output (which shows
    the write community as "********")."""
    return "%-16s %d %-10s %-10s %-20s %-35s %s\n" % (address, port, read, write, type_text,
                                                      host, model)


def wide_hex(text, prefix=b"", suffix=b""):
    """An octet-string value in snmpd's 0x form: 16-bit little-endian
    characters of text between the given byte strings."""
    data = prefix + b"".join(bytes([c, 0]) for c in text.encode("ascii")) + suffix
    return "0x" + data.hex()


class Agent:
    """One kind of device: sysDescr text and (oid, type, value) objects.
    type is an snmpd override type: integer, octet_str, ..."""

    def __init__(self, addresses, sysdescr="Generic network device", objects=(),
                 community="vamble"):
        self.addresses = list(addresses)
        self.sysdescr = sysdescr
        self.objects = list(objects)
        self.community = community

    def config(self):
        lines = []
        for i in range(0, len(self.addresses), 100):
            part = self.addresses[i:i + 100]
            lines.append("agentAddress " + ",".join(f"udp:{a}:161" for a in part))
        lines.append(f"rocommunity {self.community}")
        lines.append(f"sysdescr {self.sysdescr}")
        for oid, typ, value in self.objects:
            if typ == "octet_str" and not str(value).startswith("0x"):
                value = '"' + str(value).replace('"', '\\"') + '"'
            lines.append(f"override .{oid} {typ} {value}")
        return "\n".join(lines) + "\n"


def halvern_adapter(addresses, ports, ident="0000000", printer_name=None,
                    sysdescr="Vantrel Halvern print server"):
    """A maker's print server: port count, identification value, card EC
    level and, when given, the printer name of its first port."""
    objects = [(NUM_PORTS, "integer", ports), (IDENT, "octet_str", ident),
               (CARD_EC, "octet_str", "EC 4.1")]
    if printer_name is not None:
        objects.append((PRINTER_NAME, "octet_str", printer_name))
    return Agent(addresses, sysdescr, objects)


def jetdirect(addresses, status_id):
    return Agent(addresses,
                 "HP ETHERNET MULTI-ENVIRONMENT,JETDIRECT",
                 [(GD_STATUS_ID, "octet_str", status_id)])


class SnmpFixture:
    """Starts one snmpd per agent; stop() ends them (they also die with the
    sandbox's pid namespace)."""

    def __init__(self, workdir, agents):
        self.workdir = workdir
        self.agents = agents
        self.procs = []

    def start(self, timeout=60):
        os.makedirs(self.workdir, exist_ok=True)
        env = dict(os.environ, MIBS="")
        for n, agent in enumerate(self.agents):
            d = os.path.join(self.workdir, f"agent{n}")
            os.makedirs(os.path.join(d, "persist"), exist_ok=True)
            conf = os.path.join(d, "snmpd.conf")
            with open(conf, "w") as f:
                f.write(agent.config())
            env["SNMP_PERSISTENT_DIR"] = os.path.join(d, "persist")
            self.procs.append(subprocess.Popen(
                ["snmpd", "-f", "-Lf", os.path.join(d, "snmpd.log"), "-C", "-c", conf,
                 "-p", os.path.join(d, "snmpd.pid")],
                env=dict(env), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL))
        deadline = time.time() + timeout
        for agent in self.agents:
            while not self.answers(agent.addresses[0], agent.community):
                if time.time() > deadline:
                    raise RuntimeError(f"snmpd on {agent.addresses[0]} does not answer")
                time.sleep(0.1)
        return self

    @staticmethod
    def answers(address, community="vamble"):
        p = subprocess.run(["snmpget", "-v1", "-c", community, "-r", "0", "-t", "0.3",
                            "-On", address, ".1.3.6.1.2.1.1.3.0"],
                           env=dict(os.environ, MIBS=""), capture_output=True)
        return p.returncode == 0

    def stop(self):
        for p in self.procs:
            p.terminate()
        for p in self.procs:
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
        self.procs = []


class PrintServers:
    """The NPA stand-in (tests/standins/printserver.py) for a fixture."""

    def __init__(self, workdir, servers):
        self.workdir = workdir
        self.servers = servers
        self.proc = None
        self.log = os.path.join(workdir, "npa.log")

    def start(self, timeout=60):
        import json
        os.makedirs(self.workdir, exist_ok=True)
        fixture = os.path.join(self.workdir, "npa.json")
        with open(fixture, "w") as f:
            json.dump({"servers": self.servers}, f)
        ready = os.path.join(self.workdir, "npa.ready")
        if os.path.exists(ready):
            os.unlink(ready)
        script = os.path.join(os.environ["CORVANE_SRC"], "tests/standins/printserver.py")
        self.proc = subprocess.Popen(["python3", script, "--fixture", fixture, "--log", self.log,
                                      "--ready", ready], stdin=subprocess.DEVNULL)
        deadline = time.time() + timeout
        while not os.path.exists(ready):
            if self.proc.poll() is not None or time.time() > deadline:
                raise RuntimeError("print-server stand-in did not start")
            time.sleep(0.05)
        return self

    def entries(self):
        from e2e import json_lines
        return json_lines(self.log)

    def stop(self):
        if self.proc is not None:
            self.proc.terminate()
            self.proc.wait(timeout=5)
            self.proc = None


def cleanup(path):
    shutil.rmtree(path, ignore_errors=True)

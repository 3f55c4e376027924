#!/usr/bin/env python3
"""mkbootp's command form over the installed main menu database: the entry
appended to /etc/bootptab (made from the product's template when absent)
with the table's mode and owner kept, duplicates refused with status -1 and
the table left whole, privilege required."""
import os
import subprocess

from spine import BIN, ETC, Checker, env, install_description_files, run

c = Checker()
install_description_files()
E = env()
TABLE = "/etc/bootptab"
TEMPLATE = f"{ETC}/bootptab"
if not os.path.exists(TEMPLATE):
    with open(TEMPLATE, "w") as f:
        f.write("# template\n")
template = open(TEMPLATE).read()
if os.path.exists(TABLE):
    os.remove(TABLE)


def mkbootp(host, hw="080020FF00AA", user=None):
    return run([f"{BIN}/mkbootp", "-NS", "-c", "-a", hw, "-g", "10.0.0.1", "-m", "255.255.255.0",
                "-h", host, "-t", "ethernet"], env=E, user=user)


ENTRY = "\nlocalhost:ht=ethernet:ha=080020FF00AA:ip=127.0.0.1:sm=255.255.255.0:gw=10.0.0.1:\n"
r = mkbootp("localhost")
c.result("entry added", r, rc=0, err="")
c.equal("table made from the template", open(TABLE).read(), template + ENTRY)
c.equal("table mode", oct(os.stat(TABLE).st_mode & 0o7777), "0o644")

r = mkbootp("localhost")
c.result("duplicate", r, rc=255, err="ERROR: Hostname localhost is already in bootptab\n")
r = mkbootp("localhost", hw="08:00:20:FF:00:AA")
c.result("separator in a field", r, rc=255)
c.equal("table unchanged by refusals", open(TABLE).read(), template + ENTRY)

# The table keeps its mode and owner when rewritten.
os.chmod(TABLE, 0o600)
os.chown(TABLE, 0, 4)
with open("/etc/hosts", "a") as f:
    f.write("10.9.8.7 printer1\n")
r = mkbootp("printer1", hw="0800200000AA")
c.result("second entry", r, rc=0)
st = os.stat(TABLE)
c.equal("mode and owner kept", (oct(st.st_mode & 0o7777), st.st_uid, st.st_gid), ("0o600", 0, 4))
c.check("second entry appended",
        open(TABLE).read().endswith(ENTRY + "\nprinter1:ht=ethernet:ha=0800200000AA:ip=10.9.8.7:"
                                    "sm=255.255.255.0:gw=10.0.0.1:\n"), open(TABLE).read())
leftovers = [n for n in os.listdir("/etc") if n.startswith(".bootptab.")]
c.equal("no temporary files left", leftovers, [])

# An entry's name is matched whole: a name inside a longer one, or inside
# another entry's fields (ht=ethernet, gw=), is no duplicate.
names = [("ps10", "10.9.8.10"), ("ps1", "10.9.8.11"), ("printer-b", "10.9.8.12"),
         ("printer", "10.9.8.13"), ("lab.ps", "10.9.8.14"), ("lab", "10.9.8.15"),
         ("ether", "10.9.8.16"), ("gw", "10.9.8.17")]
with open("/etc/hosts", "a") as f:
    for name, address in names:
        f.write(f"{address} {name}\n")
for i, (name, address) in enumerate(names):
    r = mkbootp(name, hw="08002000%04X" % (0x100 + i))
    c.result(f"{name} beside the entries before it", r, rc=0, err="")
    c.check(f"{name}: its entry", f"\n{name}:ht=ethernet:ha=08002000{0x100 + i:04X}:ip={address}:"
            in open(TABLE).read(), open(TABLE).read())
for name, _ in names:
    r = mkbootp(name, hw="0800200001FF")
    c.result(f"{name} again", r, rc=255, err=f"ERROR: Hostname {name} is already in bootptab\n")

if subprocess.run(["id", "plain"], capture_output=True).returncode != 0:
    subprocess.run(["useradd", "-m", "plain"], check=True)
r = mkbootp("localhost", user="plain")
c.result("not privileged", r, rc=255,
         err="You must be either root or a member of the same group as mkbootp\nto use this program.\n")

c.report()

#!/bin/bash
# Inside the sandbox: the product is installed, the system paths are writable,
# /tmp and /var/tmp are as on a host, loopback is up and we are pid 1's child
# in a fresh pid namespace.
set -eu
fail() { echo "FAIL: $*"; exit 1; }
[ -x /usr/corvane/bin/msgquote ] || fail "product not installed"
[ -f /usr/corvane/etc/catalogs/C/Corvane.cat ] || fail "catalog not installed"
echo probe >/etc/printcap.sandbox-probe || fail "/etc not writable"
for d in /tmp /var/tmp; do
  mode=$(stat -c '%a %U' "$d")
  [ "$mode" = "1777 root" ] || fail "$d is $mode, not 1777 root"
  # An ordinary user creates a file there, and it is the user's.
  setpriv --reuid=65534 --regid=65534 --clear-groups -- \
    sh -c "echo x >$d/sandbox-user-probe" || fail "an ordinary user cannot write $d"
  [ "$(stat -c %u "$d/sandbox-user-probe")" = 65534 ] || fail "$d probe has the wrong owner"
done
ip -o link show lo | grep -q 'UP' || fail "loopback down"
[ "$(ps -e --no-headers | wc -l)" -lt 10 ] || fail "host processes visible"
[ -c /dev/null ] && [ -e /dev/ptmx ] || fail "/dev incomplete"
echo "1 passed, 0 failed"

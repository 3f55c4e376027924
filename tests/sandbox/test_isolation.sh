#!/bin/bash
# Inside the sandbox: the product is installed, the system paths are writable,
# loopback is up and we are pid 1's child in a fresh pid namespace.
set -eu
fail() { echo "FAIL: $*"; exit 1; }
[ -x /usr/corvane/bin/msgquote ] || fail "product not installed"
[ -f /usr/corvane/etc/catalogs/C/Corvane.cat ] || fail "catalog not installed"
echo probe >/etc/printcap.sandbox-probe || fail "/etc not writable"
ip -o link show lo | grep -q 'UP' || fail "loopback down"
[ "$(ps -e --no-headers | wc -l)" -lt 10 ] || fail "host processes visible"
[ -c /dev/null ] && [ -e /dev/ptmx ] || fail "/dev incomplete"
echo "1 passed, 0 failed"

#!/bin/bash
# Host side: what a sandbox writes anywhere is absent afterwards (files in
# every writable directory of the host, a user made with useradd -m, files on
# other writable mounts of the host), and a daemon started inside dies with
# the sandbox.
set -u
sandbox=$1 build=$2
tag=corvane-probe-$$-$RANDOM
user=cvprobe$$
daemon="^sleep 4242[.]$$\$"  # its whole command line (not the shell that starts it)
passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# Directories a test may write: the top of the tree, the usual writable
# top-level ones, a few below /usr and /var, and the build tree itself.
dirs=()
for d in / /home /root /opt /srv /mnt /media /boot /etc /usr /usr/local \
         /usr/corvane/etc /var /var/lib /var/tmp /var/spool /tmp "$build"; do
  [ -d "$d" ] && dirs+=("$d")
done

# One sandbox: probe files everywhere, a user with a home, a daemon.
"$sandbox" -b "$build" -- bash -ec "
  for d in $(printf '%q ' "${dirs[@]}"); do echo x >\"\${d%/}/$tag\"; done
  mkdir -p /usr/corvane/etc/$tag.d /opt/$tag.d/sub
  useradd -m $user && [ -d /home/$user ]
  setsid sleep 4242.$$ </dev/null >/dev/null 2>&1 &
  for _ in \$(seq 600); do pgrep -f '$daemon' >/dev/null && exit 0; sleep 0.1; done
  exit 1" || fail "sandbox run"
probes=(/usr/corvane/etc/$tag.d /opt/$tag.d)
for d in "${dirs[@]}"; do probes+=("${d%/}/$tag"); done
for f in "${probes[@]}"; do
  if [ -e "$f" ]; then fail "$f leaked to the host"; rm -rf "$f"; else pass; fi
done
if getent passwd "$user" >/dev/null || [ -e "/home/$user" ]; then
  fail "user $user leaked to the host"; rm -rf "/home/$user"
else
  pass
fi
# The daemon goes with the sandbox: waited for (a minute at most).
for _ in $(seq 600); do pgrep -f "$daemon" >/dev/null || break; sleep 0.1; done
if pgrep -f "$daemon" >/dev/null; then fail "daemon outlived the sandbox"; else pass; fi

# Other mounts of the host: a writable directory, a directory mounted below
# it and a bind-mounted file (as containers have for /etc/hosts). The "host"
# here is a private mount namespace that has them.
file=$(mktemp) && echo host >"$file"
out=$(unshare --mount --propagation private bash -ec "
  mount -t tmpfs -o mode=1777 hostfs /srv
  mkdir /srv/sub && mount -t tmpfs -o mode=0700 hostsub /srv/sub
  mount --bind '$file' /etc/hostname
  '$sandbox' -b '$build' --no-install -- bash -ec '
    [ \"\$(stat -c %a /srv)\" = 1777 ] && [ \"\$(stat -c %a /srv/sub)\" = 700 ]
    echo x >/srv/$tag; echo x >/srv/sub/$tag; echo sandbox >/etc/hostname'
  ls -A /srv /srv/sub; cat /etc/hostname" 2>&1)
if [ "$out" = "$(printf '/srv:\nsub\n\n/srv/sub:\nhost')" ]; then
  pass
else
  fail "writes to the host's mounts leaked or failed: $out"
fi
rm -f "$file"

echo "$passed passed, $failed failed"
[ $failed = 0 ]

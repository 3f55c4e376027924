#!/bin/bash
# Host side: files written to /usr/corvane and /etc inside a sandbox are absent
# afterwards, and a daemon started inside dies with the sandbox.
set -u
sandbox=$1 build=$2
tag=corvane-probe-$$-$RANDOM
"$sandbox" -b "$build" -- bash -c "
  mkdir -p /usr/corvane/etc && echo x >/usr/corvane/etc/$tag && echo x >/etc/$tag &&
  setsid sleep 4242 </dev/null >/dev/null 2>&1 &
  sleep 0.2; pgrep -f 'sleep 4242' >/dev/null" || { echo "FAIL: sandbox run"; exit 1; }
failed=0
for f in /usr/corvane/etc/$tag /etc/$tag; do
  [ ! -e "$f" ] || { echo "FAIL: $f leaked to the host"; failed=$((failed+1)); }
done
sleep 0.2
if pgrep -f 'sleep 4242' >/dev/null; then echo "FAIL: daemon outlived the sandbox"; failed=$((failed+1)); fi
echo "$((3-failed)) passed, $failed failed"
[ $failed = 0 ]

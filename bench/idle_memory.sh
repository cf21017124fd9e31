#!/bin/sh
# PSS of a program and all its child processes, some seconds after it starts
# (by default 10 s; the window stays on its first page, About). Compare the
# program with the bare Qt window side by side:
#   bench/idle_memory.sh build/bin/brindlex
#   bench/idle_memory.sh build/bin/bench_bare_window_probe --stay
# Settings go to a scratch folder, so the user's own are left alone.
set -eu
WAIT=${WAIT:-10}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
XDG_CONFIG_HOME=$scratch "$@" >/dev/null 2>&1 &
root=$!
sleep "$WAIT"
tree=$root
added=$root
while [ -n "$added" ]; do
    next=""
    for parent in $added; do
        for child in $(cat /proc/$parent/task/*/children 2>/dev/null); do
            next="$next $child"
        done
    done
    tree="$tree$next"
    added=$(echo $next)
done
pss=0
count=0
for pid in $tree; do
    kb=$(awk '/^Pss:/ {print $2}' /proc/$pid/smaps_rollup 2>/dev/null || echo 0)
    pss=$((pss + ${kb:-0}))
    count=$((count + 1))
done
kill "$root" 2>/dev/null || true
wait "$root" 2>/dev/null || true
echo "$*: PSS $((pss / 1024)) MiB in $count processes after ${WAIT} s"

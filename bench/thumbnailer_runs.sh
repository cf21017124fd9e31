#!/usr/bin/env bash
# One brindlex-thumbnailer run, of two builds side by side (the commands run in
# turn, bench/alternating_runs.py), the second build both drawing by itself
# (no session, as in a sandbox) and through its session's picture service:
# warm (the page cache holds the program, the engine and the player; the
# service is up), cold (the page cache dropped before every run, and a new
# session each time, so that the run starts its service; needs root, COLD=0
# skips it), and in bwrap with nothing writable but the
# output's folder (read-only /usr, /etc and the builds, no network; needs
# bwrap, skipped without it: apt-get install bubblewrap, a benchmark tool
# only). As root, Chromium's sandbox is off (QTWEBENGINE_DISABLE_SANDBOX=1),
# as in the tests. Prints medians of wall and CPU time and their ratios to
# the first build's, with the load average, and one run's peak memory of the
# thumbnailer and its engine processes.
#   [RUNS=N] [COLD_RUNS=N] [COLD=0] bench/thumbnailer_runs.sh BEFORE_BUILD AFTER_BUILD [MOVIE]
set -euo pipefail
before=$(cd "$1" && pwd)
after=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
movie=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -z "$movie" ]; then
    python3 "$here/shape_movies.py" "$scratch" 1 >/dev/null
    movie=$(ls "$scratch"/*.swf)
fi
movie=$(cd "$(dirname "$movie")" && pwd)/$(basename "$movie")
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
mkdir -p "$scratch/out"

run() { # BUILD: one run's command line, with no session
    echo "env -u XDG_RUNTIME_DIR $1/bin/brindlex-thumbnailer '$movie' '$scratch/out/p.png'"
}
mkdir -p -m 700 "$scratch/session"
served() { # BUILD [SESSION]: through the session's service
    echo "XDG_RUNTIME_DIR=${2:-$scratch/session} $1/bin/brindlex-thumbnailer '$movie' '$scratch/out/p.png'"
}
# Nothing writable but the output's folder, as a file manager's sandbox has it.
boxed() { # BUILD
    echo "bwrap --ro-bind /usr /usr --ro-bind /etc /etc --symlink usr/lib /lib --symlink usr/lib64 /lib64 \
--symlink usr/bin /bin --proc /proc --dev /dev --ro-bind '$1' '$1' --ro-bind '$(dirname "$movie")' '$(dirname "$movie")' \
--bind '$scratch/out' '$scratch/out' --unshare-all --die-with-parent --setenv HOME /nonexistent \
--unsetenv XDG_RUNTIME_DIR --unsetenv XDG_CACHE_HOME $(run "$1")"
}

echo "== warm, ${RUNS:-10} rounds"
python3 "$here/alternating_runs.py" --rounds "${RUNS:-10}" "before=$(run "$before")" "after, by itself=$(run "$after")" \
    "after, its service=$(served "$after")"
if [ "${COLD:-1}" = 1 ] && [ "$(id -u)" -eq 0 ]; then
    echo "== cold, ${COLD_RUNS:-4} rounds"
    python3 "$here/alternating_runs.py" --cold --rounds "${COLD_RUNS:-4}" "before=$(run "$before")" \
        "after, by itself=$(run "$after")" "after, starting its service=$(served "$after" '$(mktemp -d -p '"$scratch"')')"
fi
if command -v bwrap >/dev/null; then
    echo "== in bwrap, nothing writable but the output's folder, ${RUNS:-10} rounds"
    rm -f "$scratch/out/p.png"
    sh -c "$(boxed "$after")" >/dev/null 2>&1 && [ -s "$scratch/out/p.png" ] || echo "after: no picture in bwrap"
    python3 "$here/alternating_runs.py" --rounds "${RUNS:-10}" "before=$(boxed "$before")" "after=$(boxed "$after")"
fi
tree() { # PID: it and all below it
    echo "$1"
    for child in $(pgrep -P "$1" 2>/dev/null || true); do tree "$child"; done
}
echo "== peak memory of one run (the thumbnailer and its engine processes, summed PSS)"
for build in "$before" "$after"; do
    sh -c "$(run "$build")" >/dev/null 2>&1 &
    top=$!
    peak=0
    while kill -0 "$top" 2>/dev/null; do
        pids=$(tree "$top")
        sum=0
        for pid in $pids; do
            kb=$(awk '/^Pss:/{print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
            sum=$((sum + ${kb:-0}))
        done
        [ "$sum" -gt "$peak" ] && peak=$sum
        sleep 0.05
    done
    echo "$build: $((peak / 1024)) MiB"
done

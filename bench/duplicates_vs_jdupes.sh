#!/usr/bin/env bash
# brindlex-cli duplicates against jdupes -r -q on the same trees (built by
# bench_movie_content):
#   identical     10,000 movies in 1,000 groups of byte-identical files;
#   recompressed  the same with half of each group stored in another form,
#                 which only brindlex-cli groups as one movie;
#   small         100,000 small movies in 10,000 groups.
# On the identical trees both must find the same groups. Each pair runs in
# turn (ours first on even rounds, jdupes first on odd ones) so that both
# share whatever else the machine does meanwhile; warm, then cold with the
# page cache dropped before every run (needs root; COLD=0 skips it). Medians,
# their ratio and each program's peak memory are printed, with the load
# average before and after. jdupes and hyperfine are benchmark tools only:
# scripts/setup.sh does not install them, and nothing else needs them.
#   [RUNS=N] [COLD_RUNS=N] [COLD=0] [TREES="identical recompressed small"]
#   bench/duplicates_vs_jdupes.sh [BUILD_DIR] [SCRATCH_DIR]
set -euo pipefail
build=${1:-build}
scratch=${2:-${TMPDIR:-/tmp}/brindlex-bench-duplicates}
mkdir -p "$scratch"
[ -d "$scratch/identical" ] || "$build/bin/bench_movie_content" --make-duplicates-tree "$scratch/identical"
[ -d "$scratch/recompressed" ] || "$build/bin/bench_movie_content" --make-duplicates-tree "$scratch/recompressed" --recompressed
[ -d "$scratch/small" ] || "$build/bin/bench_movie_content" --make-duplicates-tree "$scratch/small" --small

# Groups as sorted lists of paths, one group per line, sorted: the two tools
# list groups and members in their own orders.
normalised() {
    python3 -c '
import sys
groups = [sorted(g.split("\n")) for g in sys.stdin.read().split("\n\n") if g.strip()]
for g in sorted(groups):
    print("\t".join(g))
'
}

alternate() { # TREE ROUNDS COLD
    python3 - "$@" <<'EOF'
import statistics, subprocess, sys, time
tree, rounds, cold, build = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1", sys.argv[4]
commands = {
    "brindlex-cli duplicates": [f"{build}/bin/brindlex-cli", "duplicates", tree],
    "jdupes -r -q": ["jdupes", "-r", "-q", tree],
}
def drop_caches():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")
def run(command):
    if cold:
        drop_caches()
    start = time.perf_counter()
    # jdupes says 1 when it finds duplicates, brindlex-cli when a file could not be read.
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start
if not cold:
    for command in commands.values():
        run(command)
times = {name: [] for name in commands}
order = list(commands)
for r in range(rounds):
    for name in order if r % 2 == 0 else reversed(order):
        times[name].append(run(commands[name]))
for name, values in times.items():
    print(f"  {name:24} median {statistics.median(values) * 1e3:8.1f} ms  "
          f"min {min(values) * 1e3:8.1f} ms  max {max(values) * 1e3:8.1f} ms  ({len(values)} runs)")
ours, theirs = (statistics.median(v) for v in times.values())
print(f"  brindlex-cli / jdupes: {ours / theirs:.2f}x by medians")
EOF
}

peak_memory() { # COMMAND...
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}

for tree in ${TREES:-identical recompressed small}; do
    dir=$scratch/$tree
    ours=$("$build/bin/brindlex-cli" duplicates "$dir" | normalised)
    theirs=$(jdupes -r -q "$dir" | normalised || true)
    echo "== $tree: brindlex-cli finds $(printf '%s\n' "$ours" | grep -c . || true) groups," \
        "jdupes -r $(printf '%s\n' "$theirs" | grep -c . || true)"
    if [ "$tree" != recompressed ] && [ "$ours" != "$theirs" ]; then
        echo "brindlex-cli duplicates and jdupes -r disagree on $dir" >&2
        exit 1
    fi
    echo "  load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo " warm:"
    alternate "$dir" "${RUNS:-10}" 0 "$build"
    if [ "${COLD:-1}" = 1 ]; then
        echo " cold:"
        alternate "$dir" "${COLD_RUNS:-4}" 1 "$build"
    fi
    echo "  peak memory (KiB, warm): brindlex-cli $(peak_memory "$build/bin/brindlex-cli" duplicates "$dir")," \
        "jdupes $(peak_memory jdupes -r -q "$dir")"
    echo "  load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
done

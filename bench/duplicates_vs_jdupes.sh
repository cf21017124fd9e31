#!/usr/bin/env bash
# brindlex-cli duplicates against jdupes -r -q on the same trees (built by
# bench_movie_content):
#   identical     10,000 movies in 1,000 groups of byte-identical files;
#   recompressed  the same with half of each group stored in another form,
#                 which only brindlex-cli groups as one movie;
#   small         100,000 small movies in 10,000 groups.
# On the identical trees both must find the same groups. Each pair runs in
# turn (bench/alternating_runs.py) so that both share whatever else the
# machine does meanwhile; warm, then cold with the page cache dropped before
# every run (needs root; COLD=0 skips it). Medians of wall and CPU time, their
# ratios (brindlex-cli to jdupes) and each program's peak memory are printed,
# with the load average before and after. "On one core" is brindlex-cli
# pinned to one CPU (taskset), where it makes no helper thread: the walks of
# the copies then run in turn with the reading, as before they had helpers. jdupes and hyperfine are benchmark tools only:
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

alternate() { # TREE ROUNDS COLD BUILD
    python3 "$(dirname "$0")/alternating_runs.py" --rounds "$2" $([ "$3" = 1 ] && echo --cold) \
        "jdupes -r -q=exec jdupes -r -q '$1'" \
        "brindlex-cli duplicates=exec '$4/bin/brindlex-cli' duplicates '$1'" \
        "brindlex-cli on one core=exec taskset -c 0 '$4/bin/brindlex-cli' duplicates '$1'"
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
    echo " warm:"
    alternate "$dir" "${RUNS:-10}" 0 "$build"
    if [ "${COLD:-1}" = 1 ]; then
        echo " cold:"
        alternate "$dir" "${COLD_RUNS:-4}" 1 "$build"
    fi
    echo "  peak memory (KiB, warm): brindlex-cli $(peak_memory "$build/bin/brindlex-cli" duplicates "$dir")," \
        "jdupes $(peak_memory jdupes -r -q "$dir")"
done

#!/usr/bin/env bash
# brindlex-cli duplicates against jdupes -r on the same warm tree of 10,000
# movies in 1,000 groups of byte-identical files (the duplicates tree of
# bench_movie_content), with hyperfine; both must find the same groups. Then
# the same tree with half of each group stored in another form, which only
# brindlex-cli groups as one movie. jdupes and hyperfine are benchmark tools
# only: scripts/setup.sh does not install them, and nothing else needs them.
#   [RUNS=N] bench/duplicates_vs_jdupes.sh [BUILD_DIR] [SCRATCH_DIR]
set -euo pipefail
build=${1:-build}
scratch=${2:-${TMPDIR:-/tmp}/brindlex-bench-duplicates}
mkdir -p "$scratch"
identical=$scratch/identical
recompressed=$scratch/recompressed
[ -d "$identical" ] || "$build/bin/bench_movie_content" --make-duplicates-tree "$identical"
[ -d "$recompressed" ] || "$build/bin/bench_movie_content" --make-duplicates-tree "$recompressed" --recompressed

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
ours=$("$build/bin/brindlex-cli" duplicates "$identical" | normalised)
theirs=$(jdupes -r -q "$identical" | normalised)
if [ "$ours" != "$theirs" ]; then
    echo "brindlex-cli duplicates and jdupes -r disagree on $identical" >&2
    exit 1
fi
echo "identical copies: both find $(printf '%s\n' "$ours" | wc -l) groups"
hyperfine --warmup 1 --runs "${RUNS:-10}" -N \
    "$build/bin/brindlex-cli duplicates $identical" \
    "jdupes -r -q $identical"

echo "half of each group recompressed:" \
    "brindlex-cli finds $("$build/bin/brindlex-cli" duplicates "$recompressed" | normalised | wc -l) groups," \
    "jdupes -r $(jdupes -r -q "$recompressed" | normalised | wc -l)"
hyperfine --warmup 1 --runs "${RUNS:-10}" -N \
    "$build/bin/brindlex-cli duplicates $recompressed" \
    "jdupes -r -q $recompressed"

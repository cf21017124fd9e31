#!/usr/bin/env bash
# brindlex-cli find against find(1) on the same warm tree of 100,000 entries
# (the tree of bench_find_movies), with hyperfine. The two must print the same
# lines in the same order; the script checks that first.
#   bench/find_vs_find.sh [BUILD_DIR] [TREE_DIR]
set -euo pipefail
build=${1:-build}
tree=${2:-${TMPDIR:-/tmp}/brindlex-bench-tree}
"$build/bin/bench_find_movies" --make-tree "$tree"
if ! diff <("$build/bin/brindlex-cli" find "$tree") <(find "$tree" -name '*.swf') >/dev/null; then
    echo "brindlex-cli find and find disagree on $tree" >&2
    exit 1
fi
hyperfine --warmup 3 --runs 30 -N \
    "$build/bin/brindlex-cli find $tree" \
    "find $tree -name *.swf"

#!/usr/bin/env bash
# brindlex-cli find --content against the least a search by content must do
# with standard tools, `find -type f -exec head -c 8 {} +`, on the same warm
# tree of 100,000 entries (the find tree of bench_movie_content), with
# hyperfine. hyperfine is a benchmark tool only: scripts/setup.sh does not
# install it, and nothing else needs it.
#   [RUNS=N] bench/find_content_vs_head.sh [BUILD_DIR] [TREE_DIR]
set -euo pipefail
build=${1:-build}
tree=${2:-${TMPDIR:-/tmp}/brindlex-bench-content-tree}
[ -d "$tree" ] || "$build/bin/bench_movie_content" --make-find-tree "$tree"
found=$("$build/bin/brindlex-cli" find --content "$tree" | wc -l)
if [ "$found" -ne 1000 ]; then
    echo "brindlex-cli find --content found $found movies in $tree, not 1000" >&2
    exit 1
fi
hyperfine --warmup 1 --runs "${RUNS:-20}" -N \
    "$build/bin/brindlex-cli find --content $tree" \
    "find $tree -type f -exec head -c 8 {} +"

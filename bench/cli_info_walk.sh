#!/bin/sh
# brindlex-cli info --json over 10,000 movies of real sizes, warm, with the
# walk of every tag against an earlier build that reads the header only.
# The movies are written by Python, each with FileAttributes, Metadata, the
# colour, a DoABC tag, pictures (bytes that do not compress) and shapes
# (bytes that do), 20 to 400 KB uncompressed; 300 distinct movies, each
# copied to 33 or 34 names. Two trees:
#   thirds  a third uncompressed, a third zlib, a third LZMA;
#   mix     as collections hold them: 70% zlib, 25% uncompressed, 5% LZMA.
# The two builds run in turn (bench/alternating_runs.py); wall and CPU time.
# Usage: [RUNS=N] bench/cli_info_walk.sh OLD-BRINDLEX-CLI [build folder]
set -eu
old=$1
build=${2:-build}
new=$(cd "$build/bin" && pwd)/brindlex-cli
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for tree in thirds mix; do
folder=$scratch/$tree
mkdir "$folder"
python3 "$here/real_sized_movies.py" "$folder" "$tree"
echo "== $tree: $(du -sh "$folder" | cut -f1) in $(ls "$folder" | wc -l) movies"
python3 "$here/alternating_runs.py" --rounds "${RUNS:-6}" \
  "header only (old)=cd '$folder' && exec '$old' info --json *.swf" \
  "with the walk (new)=cd '$folder' && exec '$new' info --json *.swf"
rm -rf "$folder"
done

#!/bin/sh
# brindlex-cli refs over real movies from npm packages, warm, against info
# --json over the same files (which walks every tag too): what listing the
# names a movie's code holds costs beside reading its facts.
# Usage: bench/cli_refs.sh [build folder] [folder of movies]
# Without a folder, the movies the build's npm install brought and those of
# the fuzz seeds are used.
set -eu
build=${1:-build}
cli=$(cd "$build/bin" && pwd)/brindlex-cli
here=$(cd "$(dirname "$0")/.." && pwd)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
if [ $# -ge 2 ]; then
    find "$2" -iname '*.swf' -type f -exec cp -t "$folder" {} +
else
    find "$build/npm/node_modules" -iname '*.swf' -type f -exec cp -t "$folder" {} +
    cp "$here"/fuzz/seeds/movie_references_fuzz/*.swf "$folder"
fi
cd "$folder"
echo "movies: $(ls | wc -l), $(du -sh . | cut -f1)"
hyperfine --warmup 3 --runs 30 -N \
  "$cli info --json $(ls | tr '\n' ' ')" \
  "$cli refs --json $(ls | tr '\n' ' ')"

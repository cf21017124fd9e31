#!/bin/bash
# brindlex-cli refs on a movie whose code names 200,000 files, in ascending
# and in descending order, for one build or two side by side: listing stays
# linear in the number of names, and at most 10,000 are resolved.
# Usage: bench/refs_many_names.sh [build folder] [other build folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
for order in asc desc; do
    "$here/make_name_movie.py" "$folder/$order.swf" 200000 "$order"
done
commands=()
for build in "${1:-build}" ${2:+"$2"}; do
    cli=$(cd "$build/bin" && pwd)/brindlex-cli
    for order in asc desc; do
        commands+=("$cli refs $folder/$order.swf")
    done
done
hyperfine --warmup 1 --runs 5 -N --output=null "${commands[@]}"

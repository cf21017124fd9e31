#!/bin/bash
# brindlex-cli playlist site over one game folder of 400 movies and 4,000
# other files, with --whole-folders and without, for one build or two side
# by side: the folder is walked once per run, however many movies it holds.
# Usage: bench/site_whole_folders.sh [build folder] [other build folder]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/game/data"
movie=$here/fuzz/seeds/swf_reader_fuzz/ZeroClipboard.swf
for i in $(seq 1 400); do cp "$movie" "$folder/game/movie$i.swf"; done
for i in $(seq 1 4000); do echo "$i" > "$folder/game/data/file$i.txt"; done
first=$(cd "${1:-build}/bin" && pwd)/brindlex-cli
"$first" playlist make "$folder/list.kvl" "$folder"/game/*.swf
commands=()
for build in "${1:-build}" ${2:+"$2"}; do
    cli=$(cd "$build/bin" && pwd)/brindlex-cli
    commands+=("$cli playlist site $folder/list.kvl $folder/site-$(basename "$(dirname "$cli")")-$RANDOM"
               "$cli playlist site --whole-folders $folder/list.kvl $folder/whole-$RANDOM")
done
hyperfine --warmup 1 --runs 5 -N --output=null "${commands[@]}"

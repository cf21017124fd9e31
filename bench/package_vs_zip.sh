#!/bin/sh
# brindlex-cli bundle --whole-folders of a game of 200 files (a real movie from
# npm and 199 files of noise and text, 200 KiB on average) against zip -r of
# the same folder; then the most memory that packing a 200 MiB game takes.
# Usage: bench/package_vs_zip.sh [build folder]
set -eu
build=${1:-build}
cli=$(cd "$build/bin" && pwd)/brindlex-cli
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
movie="$here/fuzz/seeds/swf_reader_fuzz/soundmanager2.swf"

make_game() { # folder, files, bytes each (noise half, text half: one compresses, one does not)
    mkdir -p "$1/data"
    cp "$movie" "$1/game.swf"
    i=1
    while [ "$i" -lt "$2" ]; do
        if [ $((i % 2)) -eq 0 ]; then
            head -c "$3" /dev/urandom > "$1/data/level$i.bin"
        else
            yes "level $i: a line of the game's text data" | head -c "$3" > "$1/data/level$i.xml"
        fi
        i=$((i + 1))
    done
}

make_game "$work/game" 200 204800
echo "game: $(find "$work/game" -type f | wc -l) files, $(du -sh "$work/game" | cut -f1)"
cd "$work"
hyperfine --warmup 2 --runs 10 -N \
  --prepare "rm -f $work/out.ruf" --prepare "rm -f $work/out.zip" \
  "$cli bundle --whole-folders -o $work/out.ruf $work/game/game.swf" \
  "zip -q -r $work/out.zip game"
ls -l "$work/out.ruf" "$work/out.zip"

make_game "$work/big" 200 1048576
echo "big game: $(du -sh "$work/big" | cut -f1)"
/usr/bin/time -f "bundle of the big game: %e s, max RSS %M KiB" \
  "$cli" bundle --whole-folders -o "$work/big.ruf" "$work/big/game.swf" > /dev/null
/usr/bin/time -f "zip -r of the big game: %e s, max RSS %M KiB" zip -q -r "$work/big.zip" big

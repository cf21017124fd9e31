#!/bin/sh
# Whole-command figures for brindlex-cli extract, run in the current folder
# (so on the disk to be measured). Every run writes a new file, as a first
# conversion does (a file that is replaced is flushed first):
#   - a 150 MiB movie out of a 200 MiB projector beside cp of a 150 MiB file,
#     behind a player of 50 MiB (the movie block-aligned) and of 50 MiB + 1234
#     bytes (unaligned, as most Windows players leave it);
#   - the same movie out of a 64-bit Linux projector (this program's own ELF
#     as the player);
#   - with --delete-source (of a second link to the unaligned projector)
#     beside cp followed by sync of the copy;
#   - four such movies in one command beside one cp of four files, where the
#     start of the program (about 13 ms, most of it loading Qt) counts once;
#   - peak memory of the extraction for a 1 MiB and a 150 MiB movie;
#   - a batch of 1,000 small projectors.
# Each run starts from a synced disk, so that neither command pays for the
# write-back of the one before; SYNC=0 leaves that out.
# Usage: bench/extract_figures.sh BUILD_DIR   (needs hyperfine and /usr/bin/time)
set -eu
cli="$(cd "$1" && pwd)/bin/brindlex-cli"
work=$(mktemp -d ./extract-figures-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Write-back now and then stalls a run for hundreds of milliseconds; the
# medians after each table are the figures to compare.
medians() {
    python3 -c 'import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print("  median %7.1f ms  %s" % (r["median"] * 1e3, r["command"]))' "$1"
}

# projector FILE PLAYER_BYTES MOVIE_BYTES: random player and movie, then the trailer.
projector() {
    head -c "$(($2 + $3))" /dev/urandom >"$1"
    len=$3
    printf "\\126\\064\\022\\372\\$(printf %03o $((len & 255)))\\$(printf %03o $(((len >> 8) & 255)))\\$(printf %03o $(((len >> 16) & 255)))\\$(printf %03o $(((len >> 24) & 255)))" >>"$1"
}

# linux64 FILE PLAYER MOVIE_BYTES: PLAYER (an ELF) as it is, u64 LE length,
# 56 34 12 FA FF FF FF FF, then a movie of random bytes behind "FWS" to the end.
linux64() {
    cp "$2" "$1"
    len=$3
    bytes=""
    i=0
    while [ $i -lt 8 ]; do
        bytes="$bytes\\$(printf %03o $(((len >> (8 * i)) & 255)))"
        i=$((i + 1))
    done
    printf "$bytes\\126\\064\\022\\372\\377\\377\\377\\377FWS\\012" >>"$1"
    head -c $((len - 4)) /dev/urandom >>"$1"
}

projector big.exe $((50 << 20)) $((150 << 20))
projector odd.exe $(((50 << 20) + 1234)) $((150 << 20))
linux64 big64 "$cli" $((150 << 20))
projector small.exe $((1 << 20)) $((1 << 20))
head -c $((150 << 20)) /dev/urandom >plain.bin

settle=""
[ "${SYNC:-1}" = 0 ] || settle="; sync"
hyperfine --export-json times1.json -N --warmup 2 --runs 20 --prepare "sh -c 'rm -f copy.bin big.swf odd.swf$settle'" \
    -n "cp 150 MiB" "cp plain.bin copy.bin" \
    -n "extract 150 MiB of 200 MiB, aligned" "$cli extract big.exe" \
    -n "extract 150 MiB of 200 MiB, unaligned" "$cli extract odd.exe"
medians times1.json
"$cli" extract big.exe odd.exe >/dev/null
cmp -n $((150 << 20)) -i $((50 << 20)):0 big.exe big.swf
cmp -n $((150 << 20)) -i $(((50 << 20) + 1234)):0 odd.exe odd.swf
hyperfine --export-json times2.json -N --warmup 2 --runs 20 --prepare "sh -c 'rm -f copy.bin big64.swf$settle'" \
    -n "cp 150 MiB" "cp plain.bin copy.bin" \
    -n "extract 150 MiB from a 64-bit Linux projector" "$cli extract big64"
medians times2.json
cmp -i $(($(stat -c %s "$cli") + 16)):0 big64 big64.swf
hyperfine --export-json times3.json -N --warmup 2 --runs 20 \
    --prepare "sh -c 'rm -f copy.bin$settle'" -n "cp 150 MiB + sync" "sh -c 'cp plain.bin copy.bin && sync copy.bin'" \
    --prepare "sh -c 'rm -f doomed.swf; ln -f odd.exe doomed.exe$settle'" -n "extract --delete-source" "$cli extract --delete-source doomed.exe"
medians times3.json
cmp -n $((150 << 20)) -i $(((50 << 20) + 1234)):0 odd.exe doomed.swf

mkdir four four-out
for i in 1 2 3 4; do
    ln plain.bin "four/plain$i.bin"
    ln odd.exe "four/odd$i.exe"
done
hyperfine --export-json times4.json -N --warmup 2 --runs 10 --prepare "sh -c 'rm -f four-out/*$settle'" \
    -n "cp 4 x 150 MiB" "sh -c 'cp four/*.bin four-out/'" \
    -n "extract 4 x 150 MiB, unaligned" "sh -c '$cli extract --to four-out four/*.exe >/dev/null'"
medians times4.json
for i in 1 2 3 4; do
    cmp -n $((150 << 20)) -i $(((50 << 20) + 1234)):0 odd.exe "four-out/odd$i.swf"
done

for f in small big; do
    /usr/bin/time -f "$f: peak resident %M KiB" "$cli" extract "$f.exe" >/dev/null
done

mkdir batch out
i=0
while [ $i -lt 1000 ]; do
    projector batch/p$i.exe 20000 8000
    i=$((i + 1))
done
hyperfine --warmup 1 --runs 5 --prepare "rm -rf out && mkdir out" \
    -n "extract 1,000 small projectors" "$cli extract --to out batch/*.exe >/dev/null"

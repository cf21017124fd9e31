#!/bin/sh
# What the movie index saves, over 10,000 movies of real sizes (the "mix"
# tree of bench/real_sized_movies.py: 300 distinct movies, each copied to 33
# or 34 names, 70% zlib, 25% uncompressed, 5% LZMA), warm page cache:
#   info --json      first run (the index emptied before each), second run,
#                    --no-index, and, given OLD-BRINDLEX-CLI, a build that
#                    reads headers only;
#   duplicates       first and second run, --no-index, and jdupes -r;
#   refs             second run against --no-index;
# then the index's size per movie once all three have filled it. The commands
# run in turn (bench/alternating_runs.py): medians of wall and CPU time.
# Usage: [RUNS=N] [TREE=DIR] bench/movie_index.sh [OLD-BRINDLEX-CLI] [build folder]
# TREE: a tree real_sized_movies.py made earlier, used as it is.
set -eu
old=${1:-}
build=${2:-build}
cli=$(cd "$build/bin" && pwd)/brindlex-cli
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
folder=${TREE:-$scratch/mix}
if [ -z "${TREE:-}" ]; then
  mkdir "$folder"
  python3 "$here/real_sized_movies.py" "$folder" mix
fi
echo "== $(du -sh "$folder" | cut -f1) in $(ls "$folder" | wc -l) movies"
# The index keeps nothing of files written in the last two seconds.
sleep 3
empty=$scratch/empty-cache
kept=$scratch/kept-cache
first() { echo "rm -rf '$empty' && XDG_CACHE_HOME='$empty' exec '$cli' $1"; }
second() { echo "XDG_CACHE_HOME='$kept' exec '$cli' $1"; }
cd "$folder"
XDG_CACHE_HOME=$kept "$cli" info --json ./*.swf >/dev/null
XDG_CACHE_HOME=$kept "$cli" duplicates . >/dev/null
XDG_CACHE_HOME=$kept "$cli" refs ./*.swf >/dev/null
for form in "" "--json"; do
  XDG_CACHE_HOME=$kept "$cli" info $form ./*.swf >"$scratch/with"
  "$cli" info --no-index $form ./*.swf >"$scratch/without"
  cmp -s "$scratch/with" "$scratch/without" || { echo "info $form differs with the index" >&2; exit 1; }
done

echo "-- info --json"
set -- "no index=exec '$cli' info --json --no-index ./*.swf" \
  "first run=$(first 'info --json ./*.swf')" \
  "second run=$(second 'info --json ./*.swf')"
[ -n "$old" ] && set -- "$@" "header only (old)=exec '$old' info --json ./*.swf"
python3 "$here/alternating_runs.py" --rounds "${RUNS:-6}" "$@"

echo "-- duplicates"
python3 "$here/alternating_runs.py" --rounds "${RUNS:-6}" \
  "jdupes -r=exec jdupes -r -q ." \
  "no index=exec '$cli' duplicates --no-index ." \
  "first run=$(first 'duplicates .')" \
  "second run=$(second 'duplicates .')"

echo "-- refs"
python3 "$here/alternating_runs.py" --rounds "${RUNS:-6}" \
  "no index=exec '$cli' refs --no-index ./*.swf" \
  "second run=$(second 'refs ./*.swf')"

echo "-- the index"
XDG_CACHE_HOME=$kept "$cli" index prune
bytes=$(stat -c %s "$kept/brindlex/index.sqlite")
echo "$bytes bytes for $(ls | wc -l) movies: $((bytes / $(ls | wc -l))) bytes a movie"

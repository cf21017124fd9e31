#!/usr/bin/env bash
# The bash completion and the manual pages that the build made from the
# programs' --help: completion answers as a user would see it, and the pages
# are well-formed roff that name every command.
#   help_documents_test.sh DOC_DIR
set -uo pipefail
doc=$1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# shellcheck source=/dev/null
source "$doc/brindlex-cli.bash"

# What completing the last word of "$1" offers, sorted, on one line.
offers() {
    read -r -a COMP_WORDS <<< "$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _brindlex_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

while IFS='|' read -r line expected; do
    got=$(offers "$line")
    [ "$got" = "$expected" ] || fail "completing '$line': got '$got', expected '$expected'"
done <<'CASES'
brindlex-cli |--help bundle curate duplicates extract find index info patch playlist refs
brindlex-cli pl|playlist
brindlex-cli playlist |--help html make show site
brindlex-cli playlist sh|show
brindlex-cli playlist show --j|--json
brindlex-cli info --j|--json
brindlex-cli find --con|--content
brindlex-cli duplicates --j|--json
brindlex-cli refs --j|--json
brindlex-cli playlist site --w|--whole-folders
brindlex-cli patch --col|--color --colour
brindlex-cli --json info --|--csv --help --json --no-index
brindlex-cli info movie.sw|
brindlex-cli find dir/ pla|
CASES

for page in brindlex brindlex-cli; do
    [ -s "$doc/$page.1.gz" ] || { fail "$page.1.gz is missing"; continue; }
    if command -v groff >/dev/null; then
        warnings=$(zcat "$doc/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
        [ -z "$warnings" ] || fail "$page.1: groff says: $warnings"
    fi
done
for usage in 'brindlex \[options\] \[FILE...\]' ; do
    zcat "$doc/brindlex.1.gz" | grep -q "^$usage" || fail "brindlex.1 lacks '$usage'"
done
for command in info patch extract find refs 'playlist show' 'playlist make' 'playlist html'; do
    pattern="^\.SS \"brindlex\\\\-cli $command \[options\]"
    zcat "$doc/brindlex-cli.1.gz" | grep -q "$pattern" || fail "brindlex-cli.1 lacks the section of '$command'"
done

if [ "$failed" -eq 0 ]; then echo "help documents: all checks passed"; fi
exit "$failed"

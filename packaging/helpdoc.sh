#!/usr/bin/env bash
# Makes a manual page or a bash completion script from a program's --help,
# so that neither can say something the program does not.
#
#   helpdoc.sh man PROGRAM NAME VERSION SUMMARY OUT
#   helpdoc.sh completion PROGRAM NAME OUT
#
# A help that has a "Commands:" section lists one command per line as
# "  NAME command ..."; each command's own --help is read in turn (and its
# commands, if it has any). Any other help is read as Qt's command-line
# parser writes it: a "Usage:" line, a description, then "Options:" and
# "Arguments:" sections.
set -euo pipefail
shopt -s inherit_errexit

mode=$1
program=$2
name=$3

# The help of the command `$*` (words after the program), failing loudly:
# a manual made from an error message would be worse than none.
help_of() {
    local text
    if ! text=$("$program" "$@" --help); then
        echo "helpdoc.sh: '$name $* --help' failed" >&2
        exit 1
    fi
    printf '%s\n' "$text"
}

# The commands that the help of `$*` lists, one per line.
commands_of() {
    help_of "$@" | awk -v prefix="  $name${*:+ $*} " '
        /^Commands:$/ { inside = 1; next }
        /^$/ { inside = 0 }
        inside && index($0, prefix) == 1 { rest = substr($0, length(prefix) + 1); split(rest, w, " "); print w[1] }'
}

# Walks the commands depth-first: prints "node PATH" for a help with commands
# and "leaf PATH" for the others (PATH empty for the program itself).
walk() {
    local subs sub
    subs=$(commands_of "$@")
    if [ -z "$subs" ]; then
        echo "leaf $*"
        return
    fi
    echo "node $*"
    for sub in $subs; do
        walk "$@" "$sub"
    done
}

# Options of a leaf, one name per line ("-h", "--help", "--colour", "--color").
options_of() {
    help_of "$@" | awk '
        /^Options:$/ { inside = 1; next }
        /^[^ ]/ || /^$/ { inside = 0 }
        inside && /^  [^ ]/ {
            line = substr($0, 3)
            sub(/  .*/, "", line)
            n = split(line, names, ", ")
            for (i = 1; i <= n; ++i) { sub(/ .*/, "", names[i]); print names[i] }
        }'
}

# The roff of one leaf help: its description and sections. $1 is the heading
# level for a command's own part ("SH" for the program, "SS" for a command).
leaf_roff() {
    local level=$1
    shift
    help_of "$@" | awk -v level="$level" '
        function esc(s) {
            gsub(/\\/, "\\e", s)
            gsub(/-/, "\\-", s)
            if (s ~ /^[.'"'"']/) s = "\\&" s
            return s
        }
        # "  -h, --help  text" or "  MOVIE  text": the names, then the text.
        function item(line, kind,   names, text, n, parts, i, out, word) {
            line = substr(line, 3)
            names = line; text = ""
            if (match(line, /   */)) { names = substr(line, 1, RSTART - 1); text = substr(line, RSTART + RLENGTH) }
            out = ""
            n = split(names, parts, ", ")
            for (i = 1; i <= n; ++i) {
                word = parts[i]; arg = ""
                if (index(word, " ") > 0) { arg = substr(word, index(word, " ") + 1); word = substr(word, 1, index(word, " ") - 1) }
                if (kind == "Options") out = out (i > 1 ? ", " : "") "\\fB" esc(word) "\\fR" (arg == "" ? "" : " \\fI" esc(arg) "\\fR")
                else out = out (i > 1 ? ", " : "") "\\fI" esc(word) "\\fR"
            }
            print ".TP"
            print out
            if (text != "") print esc(text)
        }
        NR == 1 {
            usage = $0; sub(/^Usage: /, "", usage)
            if (level == "SS") { print ".SS \"" esc(usage) "\"" }
            else { print ".SH SYNOPSIS"; print esc(usage); print ".SH DESCRIPTION" }
            next
        }
        /^(Options|Arguments):$/ {
            section = substr($0, 1, length($0) - 1)
            if (level == "SH") print ".SH " toupper(section)
            else print ".PP\n" section ":"
            pending = 0
            next
        }
        /^$/ { pending = 1; next }
        section != "" && /^  [^ ]/ { item($0, section); next }
        section != "" { t = $0; sub(/^ +/, "", t); print esc(t); next }
        { if (pending) print ".PP"; pending = 0; print esc($0) }'
}

make_man() {
    local version=$4 summary=$5 out=$6
    local upper kind path
    upper=$(printf '%s' "$name" | tr '[:lower:]' '[:upper:]')
    local tree
    tree=$(walk)
    {
        printf '.TH %s 1 "" "%s %s" "User Commands"\n' "$upper" "$name" "$version"
        printf '.SH NAME\n%s \\- %s\n' "$name" "$summary"
        while read -r kind path; do
            if [ -z "$path" ]; then
                if [ "$kind" = leaf ]; then
                    leaf_roff SH
                else
                    # The program's own help: its usage is the synopsis, its list the commands.
                    help_of | awk '
                        function esc(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); return s }
                        NR == 1 { u = $0; sub(/^Usage: /, "", u); print ".SH SYNOPSIS"; print esc(u); print ".SH DESCRIPTION"; next }
                        /^Commands:$/ { print ".nf"; inside = 1; next }
                        /^$/ { if (inside) print ".fi"; inside = 0; pending = printed; next }
                        { if (pending) print ".PP"; pending = 0; printed = 1; print esc($0) }
                        END { if (inside) print ".fi" }'
                    printf '.SH COMMANDS\n'
                fi
            elif [ "$kind" = leaf ]; then
                # shellcheck disable=SC2086 # the path is words
                leaf_roff SS $path
            fi
        done <<< "$tree"
        if [ "$name" = brindlex ]; then
            printf '.SH "SEE ALSO"\n\\fBbrindlex\\-cli\\fR(1)\n'
        else
            printf '.SH "SEE ALSO"\n\\fBbrindlex\\fR(1)\n'
        fi
    } > "$out.tmp"
    mv "$out.tmp" "$out"
}

make_completion() {
    local out=$4
    local function_name kind path tree
    function_name="_$(printf '%s' "$name" | tr -c '[:alnum:]\n' '_')"
    tree=$(walk)
    {
        printf '# bash completion for %s, made from its --help when it was built.\n' "$name"
        printf '%s()\n{\n' "$function_name"
        printf '    local cur=${COMP_WORDS[COMP_CWORD]} path=@ word i\n'
        printf '    local -A commands=(\n'
        while read -r kind path; do
            if [ "$kind" = node ]; then
                # shellcheck disable=SC2086 # the path is words
                printf '        ["@%s"]="%s"\n' "$path" "$(commands_of $path | tr '\n' ' ' | sed 's/ $//')"
            fi
        done <<< "$tree"
        printf '    )\n    local -A options=(\n'
        while read -r kind path; do
            if [ "$kind" = leaf ]; then
                # shellcheck disable=SC2086 # the path is words
                printf '        ["@%s"]="%s"\n' "$path" "$(options_of $path | tr '\n' ' ' | sed 's/ $//')"
            fi
        done <<< "$tree"
        printf '    )\n'
        cat <<'EOF'
    # The command typed so far: the words that name commands, options skipped.
    for ((i = 1; i < COMP_CWORD; ++i)); do
        word=${COMP_WORDS[i]}
        [[ $word == -* ]] && continue
        if [[ -v "commands[$path]" && " ${commands[$path]} " == *" $word "* ]]; then
            [[ $path == @ ]] && path=@$word || path="$path $word"
        fi
    done
    COMPREPLY=()
    if [[ -v "commands[$path]" ]]; then
        COMPREPLY=($(compgen -W "${commands[$path]} --help" -- "$cur"))
    elif [[ $cur == -* && -v "options[$path]" ]]; then
        COMPREPLY=($(compgen -W "${options[$path]}" -- "$cur"))
    fi
    # Anything else is a file or folder: bash's own completion takes over.
}
EOF
        printf 'complete -o default -F %s %s\n' "$function_name" "$name"
    } > "$out.tmp"
    mv "$out.tmp" "$out"
}

case "$mode" in
    man) make_man "$@" ;;
    completion) make_completion "$@" ;;
    *) echo "helpdoc.sh: unknown mode '$mode'" >&2; exit 2 ;;
esac

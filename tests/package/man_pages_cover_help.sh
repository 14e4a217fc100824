#!/bin/sh
# Every option that a --help text shows must appear in the man page: the
# help of tessik, of each command it lists, and of tessik-sort.
set -eu
tessik="$1"
window="$2"
man_dir="$3"
failed=0

# The page as a reader sees it, in plain ASCII.
rendered() {
    LC_ALL=C MANWIDTH=200 man -l "$1" 2>/dev/null | col -b
}

# Words of a help text that start with a dash and a letter: -o, --output, -platform.
options_of() {
    grep -oE -- '(^|[][ ,|(])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[][ ,|(]//' | sort -u
}

# check <page> <what> <help text>
check() {
    page_text=$(rendered "$1")
    [ -n "$page_text" ] || { echo "FAIL: $1 does not render"; failed=1; return; }
    count=0
    for option in $(printf '%s\n' "$3" | options_of); do
        count=$((count + 1))
        if ! printf '%s\n' "$page_text" | grep -qwF -- "$option"; then
            echo "FAIL: $2 shows $option, $(basename "$1") does not"
            failed=1
        fi
    done
    [ "$count" -gt 0 ] || { echo "FAIL: no options found in the help of $2"; failed=1; }
    echo "$2: $count options checked against $(basename "$1")"
}

main_help=$("$tessik" --help)
check "$man_dir/tessik.1" "tessik --help" "$main_help"
# The commands are the lines of the "Commands:" block.
commands=$(printf '%s\n' "$main_help" |
    sed -n '/^Commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\)  .*/\1/p')
[ -n "$commands" ] || { echo "FAIL: no commands found in tessik --help"; exit 1; }
for command in $commands; do
    check "$man_dir/tessik.1" "tessik $command --help" "$("$tessik" "$command" --help)"
    # Each command has its own part of the page.
    rendered "$man_dir/tessik.1" | grep -q "Options of tessik $command" ||
        { echo "FAIL: tessik.1 has no part 'Options of tessik $command'"; failed=1; }
done
check "$man_dir/tessik-sort.1" "tessik-sort --help" "$("$window" --help)"
exit $failed

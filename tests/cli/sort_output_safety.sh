#!/bin/sh
# tessik sort -o onto its own input where writing fails: on a full file
# system and past `ulimit -f`, with -m too, the input survives byte for byte,
# a message says what failed and no temporary file is left; a file of
# another owner keeps its owner, group and mode; a file the user may not
# write is refused as GNU sort refuses it.
set -u
tessik="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
dir=$(mktemp -d /tmp/tessik_sort_safety_XXXXXX)
cleanup() { umount "$dir/small" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
ran=0

# 1.99 MB of numbers in reverse order, so the output differs from the input.
seq 290000 -1 1 | head -c 1990000 >"$dir/values"
head -c -1 "$dir/values" >/dev/null
[ "$(tail -c 1 "$dir/values")" = "" ] || printf '\n' >>"$dir/values"
sum=$(cksum <"$dir/values")

# The input must be whole, nothing but it in its directory, and a message.
check_whole() {  # what, directory, file, status, message file
    [ "$(cksum <"$3")" = "$sum" ] || fail "$1: the input changed"
    [ "$4" -ne 0 ] || fail "$1: exit status 0"
    grep -q "is left as it was" "$5" || fail "$1: message: $(cat "$5")"
    [ "$(ls -A "$2")" = "$(basename "$3")" ] || fail "$1: left behind: $(ls -A "$2")"
    ran=$((ran + 1))
}

if [ "$(id -u)" = 0 ] && mkdir "$dir/small" && mount -t tmpfs -o size=3m tmpfs "$dir/small" 2>/dev/null; then
    for merge in "" -m; do
        cp "$dir/values" "$dir/small/in"
        [ -n "$merge" ] && sort -n "$dir/values" >"$dir/small/in"
        [ -n "$merge" ] && sum=$(cksum <"$dir/small/in")
        "$tessik" sort -n $merge -o "$dir/small/in" "$dir/small/in" 2>"$dir/err"
        check_whole "full disk $merge" "$dir/small" "$dir/small/in" $? "$dir/err"
        rm -f "$dir/small/in"
        sum=$(cksum <"$dir/values")
    done
    umount "$dir/small"
fi

mkdir "$dir/limit"
for merge in "" -m; do
    cp "$dir/values" "$dir/limit/in"
    [ -n "$merge" ] && sort -n "$dir/values" >"$dir/limit/in"
    sum=$(cksum <"$dir/limit/in")
    sh -c "ulimit -f 1000; exec \"$tessik\" sort -n $merge -o \"$dir/limit/in\" \"$dir/limit/in\"" 2>"$dir/err"
    status=$?
    # A temporary file in TMPDIR would do as well as one beside the input.
    check_whole "ulimit -f $merge" "$dir/limit" "$dir/limit/in" $status "$dir/err"
done
sum=$(cksum <"$dir/values")

if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    # Root sorts a user's private file: it stays the user's, mode 600.
    cp "$dir/values" "$dir/theirs"
    chown 65534:65534 "$dir/theirs"
    chmod 600 "$dir/theirs"
    "$tessik" sort -n -o "$dir/theirs" "$dir/theirs" || fail "root sorting a user's file"
    [ "$(stat -c '%u:%g %a' "$dir/theirs")" = "65534:65534 600" ] ||
        fail "owner, group, mode: $(stat -c '%u:%g %a' "$dir/theirs")"
    sort -n -c "$dir/theirs" || fail "not sorted"
    ran=$((ran + 1))

    # A user sorting a file they may not write: refused as GNU sort refuses it.
    chmod 755 "$dir"
    cp "$dir/values" "$dir/readonly"
    chown 65534:65534 "$dir/readonly"
    chmod 444 "$dir/readonly"
    as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
    as_user "$tessik" sort -n -o "$dir/readonly" "$dir/readonly" 2>"$dir/err"; ours=$?
    as_user env LC_ALL=C sort -n -o "$dir/readonly" "$dir/readonly" 2>"$dir/gnu"; theirs=$?
    [ $ours -eq 2 ] && [ $ours -eq $theirs ] || fail "write-protected: exit $ours, GNU $theirs"
    grep -q "^tessik sort: open failed: $dir/readonly: Permission denied$" "$dir/err" ||
        fail "write-protected: $(cat "$dir/err")"
    [ "$(cksum <"$dir/readonly")" = "$sum" ] || fail "write-protected: the file changed"
    ran=$((ran + 1))

    # Another user's 666 file in a sticky directory: written, as GNU sort writes it.
    mkdir "$dir/sticky"
    chmod 1777 "$dir/sticky"
    cp "$dir/values" "$dir/sticky/shared"
    chown 65534:65534 "$dir/sticky/shared"
    chmod 666 "$dir/sticky/shared"
    setpriv --reuid=65533 --regid=65533 --clear-groups "$tessik" sort -n -o "$dir/sticky/shared" "$dir/sticky/shared" ||
        fail "sticky directory: exit $?"
    sort -n -c "$dir/sticky/shared" || fail "sticky directory: not sorted"
    [ "$(stat -c '%u:%g %a' "$dir/sticky/shared")" = "65534:65534 666" ] || fail "sticky directory: owner or mode"
    [ "$(ls -A "$dir/sticky")" = shared ] || fail "sticky directory: left behind: $(ls -A "$dir/sticky")"
    ran=$((ran + 1))
fi
echo "sort output safety: $ran cases ok"

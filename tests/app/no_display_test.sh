#!/bin/sh
# Starts the built window where no window system can start: it must say so on
# standard error and end with status 1, not abort inside Qt (status 134).
set -u
app="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
err=$(mktemp)
trap 'rm -f "$err"' EXIT

# A display number no X server listens on.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done

# expect <what the message says> <VAR=value ...|""> [program arguments...]
expect() {
    says="$1"; vars="$2"; shift 2
    status=0
    # shellcheck disable=SC2086 # $vars: assignments without spaces
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $vars timeout 20 "$app" "$@" \
        >/dev/null 2>"$err" || status=$?
    [ "$status" -eq 1 ] || { cat "$err" >&2; fail "$vars $* exits $status"; }
    grep -qF "tessik-sort: cannot open the window: $says" "$err" ||
        { cat "$err" >&2; fail "$vars $*: no such line: $says"; }
    grep -q 'start it in a desktop session' "$err" || fail "$vars $*: no hint"
}

expect 'no display (DISPLAY and WAYLAND_DISPLAY are not set)' ""
expect "the window system did not start (platform \"xcb\", DISPLAY=\":$n\"" \
    "DISPLAY=:$n QT_QPA_PLATFORM=xcb"
expect 'the window system did not start (platform "no-such-platform"' \
    QT_QPA_PLATFORM=no-such-platform
expect 'the window system did not start (platform "no-such-platform"' "" \
    -platform no-such-platform
# The Qt platforms there are, passed on from Qt.
grep -q '(available: .*offscreen' "$err" || fail "no list of platforms: $(cat "$err")"

# A platform that needs no display still starts, and runs until stopped.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 3 "$app" -platform offscreen \
    >/dev/null 2>"$err" || status=$?
[ "$status" -eq 124 ] || { cat "$err" >&2; fail "-platform offscreen ends with status $status"; }
echo "no display: ok"

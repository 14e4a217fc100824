#!/usr/bin/env bash
# Sets everything up on a Debian machine, builds, and starts the program.
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
ensure_packages
build_tree build/release -DCMAKE_BUILD_TYPE=Release -DTESSIK_BUILD_TESTS=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run this from a desktop session (or under xvfb-run)." >&2
  exit 1
fi
exec "$ROOT/build/release/app/tessik-sort" "$@"

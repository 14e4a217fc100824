#!/usr/bin/env bash
# Sets everything up on a Debian machine, builds the window and the
# command-line tool, and starts the window.
# Shares build/release with test.sh: it keeps the tree's test setting and
# builds only what `cmake --install build/release` installs (the window,
# tessik, their man pages; the packages' documents for cpack), not the
# tests, so either script may run first.
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
ensure_packages
configure_tree build/release -DCMAKE_BUILD_TYPE=Release -DTESSIK_CORE_ONLY=OFF -DTESSIK_SANITIZE=OFF
build_tree build/release tessik-sort tessik tessik_man_pages tessik_deb_docs
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run this from a desktop session (or under xvfb-run)." >&2
  exit 1
fi
exec "$ROOT/build/release/app/tessik-sort" "$@"

#!/bin/sh
# A build told its homepage, screenshot and maintainer carries them into what
# the packages are made of: the control fields, the copyright and changelog
# files and the AppStream file (configured only; debian_packages_test.sh
# builds and checks the packages of a build told none).
set -eu
src="$1"
work="$2"
app_id="$3"
rm -rf "$work"

homepage="https://tessik.example.org/"
screenshot="https://tessik.example.org/screenshot.png"
maintainer="Ada Example <ada@example.org>"
cmake -S "$src" -B "$work" -G Ninja -DBUILD_TESTING=OFF -DTESSIK_BUILD_BENCH=OFF \
    -DTESSIK_HOMEPAGE="$homepage" -DTESSIK_SCREENSHOT_URL="$screenshot" \
    -DTESSIK_MAINTAINER="$maintainer" >"$work.log" 2>&1 || { cat "$work.log"; exit 1; }

failed=0
has() { grep -qF -- "$2" "$work/$1" || { echo "FAIL: $1 lacks: $2"; failed=1; }; }
has CPackConfig.cmake "set(CPACK_DEBIAN_PACKAGE_HOMEPAGE \"$homepage\")"
has CPackConfig.cmake "set(CPACK_PACKAGE_CONTACT \"$maintainer\")"
has deb/copyright "Source: $homepage"
has deb/copyright "Upstream-Contact: $maintainer"
has deb/tessik-sort/changelog " -- $maintainer  "
has "app/$app_id.metainfo.xml" "<url type=\"homepage\">$homepage</url>"
has "app/$app_id.metainfo.xml" "<image>$screenshot</image>"
appstreamcli validate --no-net "$work/app/$app_id.metainfo.xml" || { echo "FAIL: appstreamcli validate"; failed=1; }
[ "$failed" -eq 0 ] && echo "given homepage: ok"
exit $failed

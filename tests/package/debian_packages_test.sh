#!/bin/sh
# Builds the two Debian packages from the build tree with cpack and checks
# them as a user and Debian's tools would: their files and fields, lintian,
# the desktop entry and AppStream validators, and, unpacked into a scratch
# root, that the programs start, tell their version and have readable pages.
set -eu
build="$1"
work="$2"
version="$3"
app_id="$4"
headers="$5"
maintainer="$6"
homepage="$7"

rm -rf "$work"
mkdir -p "$work"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
arch=$(dpkg --print-architecture)
app_deb="$work/tessik-sort_${version}_${arch}.deb"
dev_deb="$work/libtessik-sort-dev_${version}_all.deb"
for deb in "$app_deb" "$dev_deb"; do
    [ -f "$deb" ] || { ls "$work"; echo "FAIL: no $(basename "$deb")"; exit 1; }
done

# --- files: exactly these in the program's package; the core's headers and
# build files in the other.
files() { dpkg-deb --contents "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort; }
expected_app=$(sort <<END
/usr/bin/tessik
/usr/bin/tessik-bench-chart
/usr/bin/tessik-sort
/usr/share/applications/$app_id.desktop
/usr/share/doc/tessik-sort/CHANGELOG.md
/usr/share/doc/tessik-sort/changelog.gz
/usr/share/doc/tessik-sort/copyright
/usr/share/icons/hicolor/scalable/apps/tessik-sort.svg
/usr/share/man/man1/tessik-bench-chart.1.gz
/usr/share/man/man1/tessik-sort.1.gz
/usr/share/man/man1/tessik.1.gz
/usr/share/metainfo/$app_id.metainfo.xml
END
)
expected_dev=$( (cd "$headers" && find tessik -type f | sed 's|^|/usr/include/|'
    cat <<END
/usr/share/cmake/TessikSort/TessikSortConfig.cmake
/usr/share/cmake/TessikSort/TessikSortConfigVersion.cmake
/usr/share/cmake/TessikSort/TessikSortTargets.cmake
/usr/share/doc/libtessik-sort-dev/LICENSE
/usr/share/doc/libtessik-sort-dev/changelog.gz
/usr/share/doc/libtessik-sort-dev/copyright
/usr/share/pkgconfig/tessik-sort.pc
END
) | sort)
[ "$(files "$app_deb")" = "$expected_app" ] ||
    { fail "tessik-sort's files differ (< expected, > packaged):"
      printf '%s\n' "$expected_app" >"$work/expected"; files "$app_deb" | diff "$work/expected" - || true; }
[ "$(files "$dev_deb")" = "$expected_dev" ] ||
    { fail "libtessik-sort-dev's files differ (< expected, > packaged):"
      printf '%s\n' "$expected_dev" >"$work/expected"; files "$dev_deb" | diff "$work/expected" - || true; }

# --- fields
field() { dpkg-deb --field "$1" "$2"; }
for deb in "$app_deb" "$dev_deb"; do
    [ "$(field "$deb" Version)" = "$version" ] || fail "$(basename "$deb"): Version $(field "$deb" Version)"
done
[ "$(field "$app_deb" Architecture)" = "$arch" ] || fail "tessik-sort is not Architecture: $arch"
[ "$(field "$dev_deb" Architecture)" = all ] || fail "libtessik-sort-dev is not Architecture: all"
# Who made them and where they live: as the build was told, and no web
# address at all when it was given none.
for deb in "$app_deb" "$dev_deb"; do
    [ "$(field "$deb" Maintainer)" = "$maintainer" ] ||
        fail "$(basename "$deb"): Maintainer $(field "$deb" Maintainer)"
    [ "$(dpkg-deb --field "$deb" Homepage)" = "$homepage" ] ||
        fail "$(basename "$deb"): Homepage '$(dpkg-deb --field "$deb" Homepage)', not '$homepage'"
done
depends=$(field "$app_deb" Depends)
echo "tessik-sort Depends: $depends"
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6; do
    printf '%s\n' "$depends" | grep -qw "$lib" || fail "tessik-sort does not depend on $lib"
done
printf '%s\n' "$depends" | grep -q -- '-dev' && fail "tessik-sort depends on a -dev package"

# --- Debian's checker: warnings are shown, errors fail.
status=0
lintian --fail-on error --tag-display-limit 0 "$app_deb" "$dev_deb" >"$work/lintian.log" 2>&1 ||
    status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports errors (status $status)"

# --- unpacked into a scratch root
root="$work/root"
dpkg -x "$app_deb" "$root"
dpkg -x "$dev_deb" "$root"
usr="$root/usr"

desktop="$usr/share/applications/$app_id.desktop"
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the entry's icon $icon is not packaged"
metainfo="$usr/share/metainfo/$app_id.metainfo.xml"
if [ -z "$homepage" ]; then
    # Nothing a user is shown points to a page: the control fields, the
    # copyright files, the AppStream file, the desktop entry, the man pages.
    links=$( (dpkg-deb --info "$app_deb"; dpkg-deb --info "$dev_deb"
              cat "$metainfo" "$desktop" "$usr"/share/doc/*/copyright
              for gz in "$usr"/share/man/man1/*.gz; do zcat "$gz"; done) |
             grep -o -E '(https?|ftp)://[^ <"]*' | grep -v -x 'https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' || true)
    [ -z "$links" ] || fail "web addresses with no homepage given: $links"
    # With no address to check, the online validation is the offline one.
    appstreamcli validate "$metainfo" || fail "appstreamcli validate"
else
    grep -qF "<url type=\"homepage\">$homepage</url>" "$metainfo" || fail "the metainfo has no homepage $homepage"
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
fi
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "the metainfo does not launch $app_id.desktop"

# The chart script runs from the PATH and has a page (tessik's, which tells
# of it).
out=$(PATH="$usr/bin:$PATH" tessik-bench-chart --help) || fail "tessik-bench-chart --help exits $?"
printf '%s\n' "$out" | grep -q 'REPORT.json' || fail "tessik-bench-chart --help says '$out'"
[ "$(readlink "$usr/share/man/man1/tessik-bench-chart.1.gz")" = tessik.1.gz ] ||
    fail "man tessik-bench-chart does not open tessik's page"
for bin in tessik tessik-sort; do
    file "$usr/bin/$bin" | grep -q ', stripped' || fail "$bin is not stripped"
    missing=$(ldd "$usr/bin/$bin" | grep 'not found' || true)
    [ -z "$missing" ] || fail "$bin misses libraries: $missing"
done
out=$("$usr/bin/tessik-sort" --version) || fail "tessik-sort --version exits $?"
[ "$out" = "tessik-sort $version" ] || fail "tessik-sort --version says '$out'"
# The window starts and keeps running until stopped (timeout's status 124).
status=0
timeout 3 "$usr/bin/tessik-sort" -platform offscreen >"$work/window.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$work/window.log"; fail "the window ended by itself with status $status"; }
out=$("$usr/bin/tessik" --version) || fail "tessik --version exits $?"
[ "$out" = "tessik $version" ] || fail "tessik --version says '$out'"

for page in tessik tessik-sort; do
    gz="$usr/share/man/man1/$page.1.gz"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page warns: $warnings"
    text=$(LC_ALL=C MANWIDTH=80 man -l "$gz" 2>/dev/null | col -b)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' EXAMPLES; do
        printf '%s\n' "$text" | grep -qx "$section" || fail "man $page has no $section"
    done
    printf '%s\n' "$text" | tail -n 1 | grep -qF "$page $version" || fail "man $page is not of $version"
done

# The core's version reaches its CMake package and its pkg-config file.
pc_version=$(PKG_CONFIG_PATH="$usr/share/pkgconfig" pkg-config --modversion tessik-sort)
[ "$pc_version" = "$version" ] || fail "pkg-config says version $pc_version"
grep -q "set(PACKAGE_VERSION \"$version\")" "$usr/share/cmake/TessikSort/TessikSortConfigVersion.cmake" ||
    fail "TessikSortConfigVersion.cmake is not of $version"
# Each package's changelog starts with this version.
for pkg in tessik-sort libtessik-sort-dev; do
    zcat "$usr/share/doc/$pkg/changelog.gz" | head -n 1 | grep -qF "$pkg ($version)" ||
        fail "$pkg's changelog does not start with $version"
done

[ "$failed" -eq 0 ] && echo "packages: ok"
exit $failed

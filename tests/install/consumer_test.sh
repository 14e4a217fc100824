#!/bin/sh
# Installs the sorting core from a core-only build (no Qt, GoogleTest or
# Benchmark involved) into a scratch prefix, then builds the example consumer
# against it twice: with find_package(TessikSort) and with pkg-config alone.
set -eu
src="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"

cmake -S "$src" -B "$work/core" -G Ninja -DTESSIK_CORE_ONLY=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/core" >/dev/null
cmake --install "$work/core" --prefix "$prefix" >/dev/null

# What examples/consumer prints: its orders, stably sorted by price.
expected=$(cat "$(dirname "$0")/consumer_expected.txt")

check() {
    out=$("$1")
    printf '%s\n' "$out"
    [ "$(printf '%s\n' "$out" | head -n 7)" = "$expected" ] || { echo "FAIL: wrong order from $1"; exit 1; }
}

cmake -S "$src/examples/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
check "$work/consumer/sort_orders"

cflags=$(PKG_CONFIG_PATH="$prefix/share/pkgconfig" pkg-config --cflags tessik-sort | sed "s/ *$//")
version=$(PKG_CONFIG_PATH="$prefix/share/pkgconfig" pkg-config --modversion tessik-sort)
echo "pkg-config: tessik-sort $version, cflags $cflags"
# The file names its folders through its variables, and they lead to the
# prefix it was installed in.
pc="$prefix/share/pkgconfig/tessik-sort.pc"
grep -qx 'Cflags: -I${includedir}' "$pc" || { cat "$pc"; echo "FAIL: Cflags is not -I\${includedir}"; exit 1; }
grep -qx 'includedir=${prefix}/include' "$pc" || { cat "$pc"; echo "FAIL: includedir is not under \${prefix}"; exit 1; }
[ "$cflags" = "-I$prefix/include" ] || { echo "FAIL: cflags '$cflags', not -I$prefix/include"; exit 1; }
${CXX:-c++} -std=c++20 $cflags "$src/examples/consumer/main.cpp" -o "$work/sort_orders_pc"
check "$work/sort_orders_pc"

# Nothing but the library's own files is installed: its public headers
# and their detail headers, the CMake package, the pkg-config file and the licence;
# none of the program's object model.
unexpected=$(cd "$prefix" && find . -type f | grep -v -e '^./include/tessik/tessik_sort.h$' -e '^./include/tessik/sort.h$' \
    -e '^./include/tessik/forward_merge_sort.h$' -e '^./include/tessik/merge.h$' \
    -e '^./include/tessik/partial_sort.h$' -e '^./include/tessik/ring_list.h$' \
    -e '^./include/tessik/detail/[a-z_]*[.]h$' -e '^./share/cmake/TessikSort/TessikSort[A-Za-z-]*[.]cmake$' \
    -e '^./share/pkgconfig/tessik-sort.pc$' -e '^./share/doc/libtessik-sort-dev/LICENSE$' || true)
[ -z "$unexpected" ] || { echo "FAIL: unexpected files installed: $unexpected"; exit 1; }
# Each installed header stands on its own, with nothing from the source tree.
for h in $(cd "$prefix/include" && find tessik -name '*.h'); do
    printf '#include <%s>\n' "$h" | ${CXX:-c++} -std=c++20 -fsyntax-only -I"$prefix/include" -x c++ - ||
        { echo "FAIL: <$h> does not compile on its own"; exit 1; }
done
echo "consumer builds: ok"

#!/bin/sh
# Installs the sorting core from a core-only build (no Qt, GoogleTest or
# Benchmark involved) into a scratch prefix, then builds the example consumer
# against it twice: with find_package(TessikSort) and with pkg-config alone.
# Both builds treat warnings as errors, -Wuseless-cast among them, which our
# headers raise if they are not given as system headers.
set -eu
src="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
strict="-Wall -Wextra -Werror"
${CXX:-c++} -Wuseless-cast -Werror -fsyntax-only -x c++ /dev/null 2>/dev/null && strict="$strict -Wuseless-cast"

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

cmake -S "$src/examples/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="$strict" >/dev/null
cmake --build "$work/consumer" >"$work/consumer.log" 2>&1 ||
    { cat "$work/consumer.log"; echo "FAIL: the find_package consumer does not build with $strict"; exit 1; }
check "$work/consumer/sort_orders"

cflags=$(PKG_CONFIG_PATH="$prefix/share/pkgconfig" pkg-config --cflags tessik-sort | sed "s/ *$//")
version=$(PKG_CONFIG_PATH="$prefix/share/pkgconfig" pkg-config --modversion tessik-sort)
echo "pkg-config: tessik-sort $version, cflags $cflags"
# The file names its folders through its variables, and they lead to the
# prefix it was installed in.
pc="$prefix/share/pkgconfig/tessik-sort.pc"
grep -qx 'Cflags: -isystem ${includedir}' "$pc" || { cat "$pc"; echo "FAIL: Cflags is not -isystem \${includedir}"; exit 1; }
grep -qx 'includedir=${prefix}/include' "$pc" || { cat "$pc"; echo "FAIL: includedir is not under \${prefix}"; exit 1; }
[ "$cflags" = "-isystem $prefix/include" ] || { echo "FAIL: cflags '$cflags', not -isystem $prefix/include"; exit 1; }
${CXX:-c++} -std=c++20 $strict $cflags "$src/examples/consumer/main.cpp" -o "$work/sort_orders_pc" ||
    { echo "FAIL: the pkg-config consumer does not build with $strict"; exit 1; }
check "$work/sort_orders_pc"

# Nothing but the library's own files is installed: its public headers
# and their detail headers, the CMake package, the pkg-config file and the licence;
# none of the program's object model.
unexpected=$(cd "$prefix" && find . -type f | grep -v -e '^./include/tessik/tessik_sort.h$' -e '^./include/tessik/sort.h$' \
    -e '^./include/tessik/forward_merge_sort.h$' -e '^./include/tessik/merge.h$' \
    -e '^./include/tessik/partial_sort.h$' -e '^./include/tessik/ring_list.h$' \
    -e '^./include/tessik/pool_sort.h$' \
    -e '^./include/tessik/parallel_sort.h$' \
    -e '^./include/tessik/detail/[a-z_]*[.]h$' -e '^./share/cmake/TessikSort/TessikSort[A-Za-z-]*[.]cmake$' \
    -e '^./share/pkgconfig/tessik-sort.pc$' -e '^./share/doc/libtessik-sort-dev/LICENSE$' || true)
[ -z "$unexpected" ] || { echo "FAIL: unexpected files installed: $unexpected"; exit 1; }
# Each installed header stands on its own, with nothing from the source tree.
for h in $(cd "$prefix/include" && find tessik -name '*.h'); do
    printf '#include <%s>\n' "$h" | ${CXX:-c++} -std=c++20 -fsyntax-only -I"$prefix/include" -x c++ - ||
        { echo "FAIL: <$h> does not compile on its own"; exit 1; }
done
# Installed in /usr the headers are system headers already, and the file
# gives no flag: -isystem /usr/include would hide the C library's headers
# from the C++ library's #include_next.
DESTDIR="$work/staged" cmake --install "$work/core" --prefix /usr >/dev/null
grep -qx 'Cflags:' "$work/staged/usr/share/pkgconfig/tessik-sort.pc" ||
    { cat "$work/staged/usr/share/pkgconfig/tessik-sort.pc"; echo "FAIL: Cflags for /usr/include"; exit 1; }
echo "consumer builds: ok"

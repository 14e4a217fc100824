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

cmake -S "$src" -B "$work/core" -G Ninja -DTESSIK_CORE_ONLY=ON >/dev/null
cmake --build "$work/core" >/dev/null
cmake --install "$work/core" --prefix "$prefix" >/dev/null

expected="di 300
gi 300
bo 990
ed 990
ada 1250
cy 1250
fu 4100"

check() {
    out=$("$1")
    printf '%s\n' "$out"
    [ "$(printf '%s\n' "$out" | head -n 7)" = "$expected" ] || { echo "FAIL: wrong order from $1"; exit 1; }
}

cmake -S "$src/examples/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
check "$work/consumer/sort_orders"

cflags=$(PKG_CONFIG_PATH="$prefix/share/pkgconfig" pkg-config --cflags tessik-sort)
version=$(PKG_CONFIG_PATH="$prefix/share/pkgconfig" pkg-config --modversion tessik-sort)
echo "pkg-config: tessik-sort $version, cflags $cflags"
${CXX:-c++} -std=c++20 $cflags "$src/examples/consumer/main.cpp" -o "$work/sort_orders_pc"
check "$work/sort_orders_pc"

# Nothing but the library's own files is installed.
unexpected=$(cd "$prefix" && find . -type f | grep -v -e '^./include/tessik/' -e '^./share/cmake/TessikSort/' \
    -e '^./share/pkgconfig/tessik-sort.pc$' -e '^./share/doc/libtessik-sort-dev/LICENSE$' || true)
[ -z "$unexpected" ] || { echo "FAIL: unexpected files installed: $unexpected"; exit 1; }
echo "consumer builds: ok"

# Shared by run.sh and test.sh: installs what is missing (Debian packages
# only) and builds a tree. Safe to run again; fast when nothing changed.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3-matplotlib
  xvfb xauth fonts-dejavu-core time
  libqt6svg6 qt6-svg-dev
  # the watch window's sound
  qt6-multimedia-dev
  # the trace's JSON
  nlohmann-json3-dev
  # Boost's intrusive lists, sorted by the tests and the list benchmark
  libboost-dev
  # making and checking the Debian packages and the man pages
  dpkg-dev file lintian desktop-file-utils appstream man-db bsdextrautils
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "Run this as root (no sudo here): $*" >&2
    return 1
  fi
}

ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# configure_tree <dir> [cmake options...]: creates the tree, or sets these
# options on the one already there, whatever options it was made with.
configure_tree() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@"
}

# build_tree <dir> [targets...]
build_tree() {
  local dir="$1"; shift
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$ROOT/$dir" --parallel "$(build_jobs)" "${targets[@]}"
}

# build_jobs: one job a core, but no more than memory holds. The files that
# instantiate every sort on every element type take up to 3.5 GB each to
# compile (under the sanitizers too), so a job is given 3.5 GB of what is
# available: more jobs than that get compilers killed for memory.
build_jobs() {
  local cores avail_kb by_memory
  cores=$(nproc)
  avail_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
  by_memory=$((avail_kb / (3584 * 1024)))
  [ "$by_memory" -ge 1 ] || by_memory=1
  [ "$cores" -le "$by_memory" ] && echo "$cores" || echo "$by_memory"
}

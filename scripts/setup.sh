# Shared by scripts/run and scripts/test: install what the build needs
# (only the Debian packages that are missing) and build into build/.
set -euo pipefail

TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$TOP/build"
CMAKE_EXTRA=()

PACKAGES=(cmake g++ make pkg-config qt6-base-dev qt6-qpa-plugins qcoro-qt6-dev
          libsqlite3-dev libpq-dev libgl-dev sqlite3 fonts-dejavu-core qt6-translations-l10n
          fonts-liberation)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q || true
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Packages that only some runs need, added by the run that needs them.
EXTRA_PACKAGES=()

# The sanitizer build lives in a folder of its own, without the benchmarks,
# and is built with clang: every run of both passes compiles with GCC and clang.
# The fuzz targets (scripts/fuzz) are built there too, on the same libraries.
use_sanitizers() {
  BUILD="$TOP/build-sanitize"
  CMAKE_EXTRA=(-DTRASPASO_SANITIZE=ON -DTRASPASO_BENCH=OFF -DTRASPASO_FUZZ=ON)
  EXTRA_PACKAGES+=(clang libclang-rt-14-dev)
  export CC=clang CXX=clang++
  # CMake keeps the compiler a build folder was first made with: a folder
  # made with another one is made afresh.
  local cache="$BUILD/CMakeCache.txt"
  if [ -f "$cache" ]; then
    local cached
    cached=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
    case "$(basename "$(readlink -f "$cached")")" in
      clang*) ;;
      *) rm -rf "$cache" "$BUILD/CMakeFiles" ;;
    esac
  fi
}

build() {
  cmake -S "$TOP" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${CMAKE_EXTRA[@]}" >/dev/null
  cmake --build "$BUILD" -j "${JOBS:-$(nproc)}"
}

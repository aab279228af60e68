#!/usr/bin/env bash
# Builds Kestrel's Debian package from this checkout.
#
#   bash scripts/package.sh [CMAKE_SETTING...]
#       Installs what the build needs, configures a Release tree of its own (build/pkg) with
#       Debian's build flags, builds the program and packages it: build/pkg/kestrel_*_amd64.deb.
#       Settings go to CMake as they are, for example -DKESTREL_GAME_HOST=game.example.org.
#
#   bash scripts/package.sh --tree DIR [--out DIR]
#       Packages a tree that is already built (the install check packages the benchmark tree
#       this way); the package goes to --out, by default the tree itself.
#
# Either way a tree is packaged only when it is a Release build with Debian's flags
# (KESTREL_DPKG_BUILDFLAGS), so no package ships without the distribution's hardening.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

tree=""
out=""
settings=()
while [ $# -gt 0 ]; do
  case "$1" in
    --tree) tree=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    -D*) settings+=("$1"); shift ;;
    *) echo "package.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done

# The value of a cache entry of a configured tree ("" when it has none).
cache_value() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt" | head -n 1
}

if [ -z "$tree" ]; then
  bash scripts/install-deps.sh
  tree=build/pkg
  cmake -G Ninja -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DKESTREL_DPKG_BUILDFLAGS=ON \
    -DKESTREL_BUILD_TESTS=OFF "${settings[@]}"
  # The program and the files installed beside it; nothing else of the tree is shipped.
  cmake --build "$tree" -j "$(nproc)" --target kestrel kestrel_install_files kestrel_package_docs
elif [ ${#settings[@]} -gt 0 ]; then
  echo "package.sh: CMake settings apply to the tree this command configures, not to --tree" >&2
  exit 2
fi

if [ ! -f "$tree/CMakeCache.txt" ]; then
  echo "package.sh: $tree is not a configured build tree" >&2
  exit 1
fi
if [ "$(cache_value "$tree" CMAKE_BUILD_TYPE)" != Release ] ||
  [ "$(cache_value "$tree" KESTREL_DPKG_BUILDFLAGS)" != ON ]; then
  echo "package.sh: $tree is not a Release tree built with Debian's flags" >&2
  echo "(CMAKE_BUILD_TYPE=Release and KESTREL_DPKG_BUILDFLAGS=ON)" >&2
  exit 1
fi

tree=$(cd "$tree" && pwd)
out=${out:-$tree}
mkdir -p "$out"
out=$(cd "$out" && pwd)
(cd "$tree" && cpack -G DEB -B "$out")
ls "$out"/kestrel_*.deb

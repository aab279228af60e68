#!/usr/bin/env bash
# Builds the client and starts it. It needs a graphical desktop session.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kestrel is a desktop program and needs a graphical session, but no display was found" >&2
  echo "(DISPLAY is not set). Run this command from a terminal inside your desktop." >&2
  exit 1
fi

bash scripts/install-deps.sh

cmake -G Ninja -S . -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_BUILD_TESTS=OFF \
  >/dev/null
cmake --build build/run --target kestrel -j "$(nproc)"

exec build/run/kestrel "$@"

#!/usr/bin/env bash
# Builds the client and the game simulator, starts the simulator on loopback and plays against
# it. The client needs a graphical desktop session.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kestrel is a desktop program and needs a graphical session, but no display was found" >&2
  echo "(DISPLAY is not set). Run this command from a terminal inside your desktop." >&2
  exit 1
fi

bash scripts/install-deps.sh

# The demo build: the game server on loopback at its usual port; the sound pack's HTTP port is an
# unprivileged one, since a simulator without root cannot listen on port 80.
game_port=3102
sound_port=8580
cmake -G Ninja -S . -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_BUILD_TESTS=OFF \
  -DKESTREL_GAME_HOST=127.0.0.1 -DKESTREL_GAME_PORT=$game_port \
  -DKESTREL_WEB_HOST=127.0.0.1 -DKESTREL_SOUND_PORT=$sound_port >/dev/null
cmake --build build/run --target kestrel kestrel-sim -j "$(nproc)"

# The simulator also serves its sound pack, which the client fetches a few seconds after start
# into ~/.MireVale/soundpack and plays when the game sends "sound" tags.
build/run/sim/kestrel-sim --port "$game_port" --sound-port "$sound_port" --scenario play &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
sleep 0.5
if ! kill -0 "$sim_pid" 2>/dev/null; then
  echo "The game simulator could not start (is port $game_port or $sound_port already in use?)." >&2
  exit 1
fi

build/run/kestrel "$@"

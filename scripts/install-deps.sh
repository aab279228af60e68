#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need; does nothing when all are present.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  libwxgtk3.2-dev libcairo2-dev libx11-dev libssl-dev portaudio19-dev libvorbis-dev zlib1g-dev
  # tests, benchmarks, sanitizers and fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format-14 python3
  # GUI tests and peers; sox and oggenc (vorbis-tools) also make the simulator's sound pack and
  # the Ogg fuzz seeds at build time, gzip its manifest
  xvfb xauth xdotool x11-utils xclip imagemagick fonts-dejavu-core
  # the font check's second monospace family, the one fontconfig prefers once it is installed
  # (the other display tests pin DejaVu)
  fonts-noto-mono
  openssl vorbis-tools sox gzip libasound2-plugins procps
  # HTTP peers: a real server and the reference client of the download tests and benchmark
  nginx-light curl
  # the accessible objects (the toolkit's own accessibility types) and the screen-reader test: a
  # private session bus, the accessibility bus and the AT-SPI client library for Python
  libgtk-3-dev dbus-daemon at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  # speaking the game's text: the desktop's speech service with a voice, and its client library;
  # the speech tests start a private service of their own
  speech-dispatcher speech-dispatcher-espeak-ng libspeechd-dev
  # checking the saved HTML log
  libxml2-utils
  # the install check: desktop entry, metadata, manual page and the Debian package
  desktop-file-utils appstream groff-base man-db dpkg-dev lintian
  # the end-to-end test as a Wayland client: a headless compositor
  weston
  # playing by ear with the real screen reader: Orca, the Python pieces its test harness uses
  # (the speech client, the toolkit's introspection, D-Bus to stop Orca)
  orca python3-speechd python3-gi gir1.2-gtk-3.0 python3-dbus
  # a word on the desktop when a channel speaks while the window is away: a real notification
  # daemon for the tests, and dbus-monitor (dbus-bin) to record what it is sent
  dunst dbus-bin
  # the window manager of the end-to-end tests that need one
  openbox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"

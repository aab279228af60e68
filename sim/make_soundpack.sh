#!/usr/bin/env bash
# Builds the simulator's sound pack site in the given directory: Ogg Vorbis tones made by sox and
# oggenc under soundpack/, and soundpack/file_manifest_audio.txt.gz listing them (sha256, size,
# name). Every tone peaks at 0.3 of full scale, below 16383, so the client's mixer passes its
# samples unchanged. The same input makes the same files on every run.
set -euo pipefail
site=$1
pack="$site/soundpack"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$pack"
mkdir -p "$pack"
serial=100
# name rate channels seconds frequency
tone() {
  serial=$((serial + 1))
  mkdir -p "$(dirname "$pack/$1.ogg")"
  sox -n -r "$2" -c "$3" -b 16 "$work/tone.wav" synth "$4" sine "$5" fade t 0.01 "$4" 0.05 vol 0.3
  oggenc -Q --serial "$serial" -o "$pack/$1.ogg" "$work/tone.wav"
}
# The sounds the game sends.
tone combat/hit1 44100 1 0.25 440
tone combat/swing 44100 1 0.2 660
tone combat/death 44100 2 0.6 220
tone ambient/choir 44100 2 1.0 523
tone ambient/bell 44100 1 0.8 880
tone ambient/river 44100 2 1.5 300
tone ambient/forest 44100 2 1.2 350
tone ambient/village 44100 1 1.0 392
tone magic/recall 44100 2 0.7 740
# Files the client must refuse: another sample rate, and longer than ten seconds.
tone test/rate22050 22050 1 0.5 500
tone test/long 44100 2 11 200
(
  cd "$pack"
  echo "# Mire Vale sound pack, made by kestrel-sim's build"
  find . -name '*.ogg' -type f | sed 's|^\./||' | LC_ALL=C sort | while read -r name; do
    printf '%s %10d %s\n' "$(sha256sum "$name" | cut -d' ' -f1)" "$(stat -c %s "$name")" "$name"
  done
) | gzip -9 -n >"$work/manifest.gz"
mv "$work/manifest.gz" "$pack/file_manifest_audio.txt.gz"

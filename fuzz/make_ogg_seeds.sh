#!/usr/bin/env bash
# Writes the Ogg fuzz target's seeds into the given directory: short tones made by sox and oggenc
# (mono, stereo, 22050 Hz, three channels) and a chain of two streams.
set -euo pipefail
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tone() { # name rate channels seconds serial
  sox -n -r "$2" -c "$3" -b 16 "$work/$1.wav" synth "$4" sine 440 vol 0.3
  oggenc -Q --serial "$5" -o "$work/$1.ogg" "$work/$1.wav"
}
tone mono 44100 1 0.05 1
tone stereo 44100 2 0.05 2
tone low 22050 1 0.05 3
tone three 44100 3 0.03 4
cp "$work/mono.ogg" "$work/stereo.ogg" "$work/low.ogg" "$work/three.ogg" "$out/"
cat "$work/mono.ogg" "$work/stereo.ogg" >"$out/chained.ogg"
head -c 200 "$work/mono.ogg" >"$out/cut.ogg"

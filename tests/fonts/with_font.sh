#!/bin/sh
# Runs a command under a fontconfig file once monospace is seen to resolve there to the family
# wanted: a family that is not installed falls back to another without a word, and the command
# would then run under the wrong font.
# usage: with_font.sh FONTS_CONF FAMILY COMMAND [ARGUMENT...]
set -eu
conf=$1
family=$2
shift 2
# fontconfig looks for a relative name beside its own configuration, and the programs started
# run in folders of their own.
case $conf in
  /*) ;;
  *) conf=$(pwd)/$conf ;;
esac
FONTCONFIG_FILE=$conf
export FONTCONFIG_FILE
found=$(fc-match -f '%{family[0]}' monospace)
if [ "$found" != "$family" ]; then
  echo "monospace is $found under $conf, not $family: is the font installed?" >&2
  exit 1
fi
echo "monospace: $found ($(fc-match -f '%{file}' monospace))"
exec "$@"

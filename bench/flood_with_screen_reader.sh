#!/usr/bin/env bash
# The end-to-end flood with a screen reader's listener attached: a private session bus (its
# accessibility bus starts on demand), the listener of bench/screen_reader_listener.py, then
# build/bench/bench/e2e_flood with the given options. Prints e2e_flood's figures and the count of
# text-inserted events the listener received.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ -z "${KESTREL_PRIVATE_BUS:-}" ]; then
  KESTREL_PRIVATE_BUS=1 exec dbus-run-session -- bash "${BASH_SOURCE[0]}" "$@"
fi
fifo=$(mktemp -u)
mkfifo "$fifo"
/usr/bin/python3 "$root/bench/screen_reader_listener.py" >"$fifo" &
listener=$!
exec 3<"$fifo"
rm -f "$fifo"
read -r ready <&3 || true
[ "$ready" = listening ] || { echo "the listener did not start" >&2; exit 1; }
status=0
"$root/build/bench/bench/e2e_flood" "$@" || status=$?
kill -TERM "$listener"
cat <&3
wait "$listener" || true
exit "$status"

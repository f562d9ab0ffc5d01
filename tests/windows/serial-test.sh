#!/usr/bin/env bash
# `delvarine read COM1` under Wine, COM1 mapped to a pseudo-terminal that the
# Linux build's simulator feeds:  serial-test.sh DELVARINE_EXE LINUX_DELVARINE
# Wine is not Windows (it has lost bytes in batches on a pseudo-terminal), so
# a short run is tried three times; lost lines are said, and a run that reads
# none fails.
set -euo pipefail
exe="$1"
linux="${2:-}"
[ -x "$linux" ] || { echo "no Linux build to feed COM1; skipped"; exit 77; }
wine_run="$(cd "$(dirname "$0")/../../tools/windows" && pwd)/wine-run"
export WINEPREFIX="${DELVARINE_WINEPREFIX:-${DELVARINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/delvarine}/wine}"
work="$(mktemp -d)"
simulator=""
cleanup() {
  [ -n "$simulator" ] && kill "$simulator" 2> /dev/null && wait "$simulator" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
lines=40
# COM1 is a link of the prefix's own (wine-run maps it), pointed at each
# run's pseudo-terminal.
link="$WINEPREFIX/delvarine-com1"
best=0
for attempt in 1 2 3; do
  "$linux" simulate --pty --lines "$lines" --rate 10 > pty.txt 2> /dev/null &
  simulator=$!
  for _ in $(seq 100); do [ -s pty.txt ] && break; sleep 0.1; done
  [ -s pty.txt ] || { echo "the simulator made no pseudo-terminal" >&2; exit 1; }
  ln -sfn "$(head -1 pty.txt)" "$link"
  rm -rf logs && mkdir logs
  "$wine_run" "$exe" read COM1 --duration 12 --tx 1234 --brief --log-dir logs > monitor.txt 2> messages.txt || true
  kill "$simulator" 2> /dev/null || true
  wait "$simulator" 2> /dev/null || true
  simulator=""
  read_lines=0
  log="$(ls logs/*.txt 2> /dev/null | head -1 || true)"
  [ -n "$log" ] && read_lines=$(grep -acE '^[0-9]{2} ?:' "$log" || true)
  echo "attempt $attempt: $read_lines of $lines lines read over COM1"
  [ "$read_lines" -gt "$best" ] && best=$read_lines
  [ "$read_lines" -eq "$lines" ] && break
  sed 's/^/  /' messages.txt
done
[ "$best" -gt 0 ] || { echo "FAIL: no line came over COM1" >&2; exit 1; }
[ "$best" -eq "$lines" ] || echo "advisory: Wine lost $((lines - best)) of $lines lines on the pseudo-terminal"
exit 0

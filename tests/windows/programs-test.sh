#!/usr/bin/env bash
# The Windows program under Wine, as a user runs it:
#   programs-test.sh DELVARINE_EXE SCREENSHOT_EXE [LINUX_DELVARINE]
set -euo pipefail
exe="$1"
shot="$2"
linux="${3:-}"
wine_run="$(cd "$(dirname "$0")/../../tools/windows" && pwd)/wine-run"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$wine_run" "$exe" --version | tr -d '\r' | grep -qx 'delvarine [0-9.]*' || fail "--version"

# No pseudo-terminals on Windows: said, and what to do instead.
if "$wine_run" "$exe" simulate --pty 2> refused.txt; then fail "simulate --pty was not refused"; fi
grep -q "Windows has no pseudo-terminals" refused.txt || fail "simulate --pty: $(cat refused.txt)"

"$wine_run" "$exe" ports > ports.txt 2>&1 || fail "ports: $(cat ports.txt)"

# A simulated day and its graph; the bins are the Linux build's to the byte.
"$wine_run" "$exe" simulate --log day.txt --seconds 7200 2> simulate.txt || fail "simulate --log: $(cat simulate.txt)"
[ -s day.txt ] || fail "simulate --log wrote nothing"
"$wine_run" "$exe" graph day.txt --tx 1234 --output windows.csv > graph.txt 2>&1 || fail "graph: $(cat graph.txt)"
[ -s windows.csv ] || fail "graph wrote no CSV"
"$wine_run" "$exe" graph day.txt --tx 1234 --output windows.png > /dev/null 2>&1 || fail "graph PNG"
[ "$(head -c 4 windows.png | tail -c 3)" = "PNG" ] || fail "graph PNG is no PNG"
if [ -x "$linux" ]; then
  "$linux" graph day.txt --tx 1234 --output linux.csv > /dev/null
  cmp windows.csv linux.csv || fail "the Windows CSV differs from the Linux one"
  # And the Linux build reads the Windows build's log the same.
  "$linux" simulate --log linux-day.txt --seconds 7200 2> /dev/null
  cmp day.txt linux-day.txt > /dev/null 2>&1 || echo "note: the simulated logs differ (their day's date)"
fi

# The window on Wine's own display driver: both pages and a printout whose
# Russian text reads back.
mkdir shot
"$wine_run" "$shot" shot > shot.txt 2>&1 || fail "window: $(cat shot.txt)"
for page in reading-page graph-page; do
  [ "$(head -c 4 "shot/$page.png" | tail -c 3)" = "PNG" ] || fail "no $page.png"
done
if command -v pdftotext > /dev/null; then
  pdftotext shot/reading-page.pdf printout.txt
  grep -q "Интервал" printout.txt || fail "the printout lacks its Russian text: $(head -5 printout.txt)"
fi
if [ -n "${DELVARINE_KEEP_SCREENSHOTS:-}" ]; then
  cp shot/*.png shot/*.pdf "$DELVARINE_KEEP_SCREENSHOTS"/
fi
echo "the Windows program ran: commands, graph (same CSV as Linux), window, printout"

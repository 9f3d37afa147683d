#!/usr/bin/env bash
# Replace All of 1,000,000 five-byte words by seven bytes in 50 MB, in Vemlo's real window
# under Xvfb (its Replace dialog driven with xdotool), word wrap on and off, until the window
# is idle again, alternated with `sed 's/abcde/ABCDEFG/g'` to a file, best of RUNS (default
# 3); the document saved after each replace is compared with sed's output. Prints the method
# and the ratios to sed (the goal: at most 1.2, wrap on or off).
#   bench/compare_replace.sh [BUILD_DIR]        (default: build)
# BEFORE=<an earlier build's vemlo> alternates it with this build. Installs xvfb and xdotool
# when missing. The files go in a folder under TMPDIR, removed at the end.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
vemlo="$build/src/vemlo"
[ -x "$vemlo" ] || { echo "no $vemlo: build the project first" >&2; exit 1; }
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    xvfb xdotool xauth >&2
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/vemlo-replace-XXXXXX")"
trap 'rm -rf "$work"' EXIT
python3 -c '
import sys
line = b"abcde and a slice of lemon on the bench 01234567\r\n"  # 50 bytes
open(sys.argv[1], "wb").write(line * 1000000)' "$work/words.txt"
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); font: $(fc-match monospace)"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  python3 "$top/bench/window_bench.py" replace "$vemlo" "$work" --runs "${RUNS:-3}" --cap "${CAP:-120}" \
  ${BEFORE:+--before "$BEFORE"}

#!/usr/bin/env bash
# The CPU an idle, focused editor window takes, in ms a second over 10 s, under Xvfb: Vemlo
# with 100 lines of 12,000 characters (word wrap on, the caret blinking in the middle of
# one) and with two short lines, and Mousepad on the same long lines when it is installed.
#   bench/compare_idle.sh [BUILD_DIR]        (default: build)
# Installs xvfb and xdotool when they are missing.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq xvfb xdotool >/dev/null
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/vemlo-idle-XXXXXX")"
trap 'rm -rf "$work"' EXIT
python3 - "$work/long.txt" <<'PY'
import random, sys
random.seed(1)
lines = []
for _ in range(100):
    words, n = [], 0
    while n < 12000:
        w = ''.join(random.choice('abcdefghij') for _ in range(random.randint(1, 10)))
        words.append(w); n += len(w) + 1
    lines.append(' '.join(words)[:12000])
open(sys.argv[1], 'w').write('\r\n'.join(lines))
PY
printf 'hello world\r\nshort\r\n' >"$work/short.txt"
cat >"$work/measure.sh" <<'SH'
#!/usr/bin/env bash
# measure.sh PROGRAM FILE: starts it, gives its window the focus, puts the caret in the
# middle of the text, and prints its CPU over 10 s in ms a second.
export HOME="$(mktemp -d)" QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1
"$1" "$2" >/dev/null 2>&1 & pid=$!
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1) && [ -n "$win" ] && break
  sleep 0.1
done
sleep 3
xdotool windowfocus "$win" 2>/dev/null || true
xdotool key --window "$win" ctrl+Home Down Down Down 2>/dev/null || true
sleep 3
# Each thread's run time (ns) by its id. A thread that ends takes its figure with it, so the
# sum is over the threads' own changes: a thread alive at both ends counts what it ran
# between them, a thread started meanwhile all it ran.
ns() { for t in /proc/"$pid"/task/*; do echo "${t##*/} $(cut -d' ' -f1 "$t/schedstat" 2>/dev/null)"; done; }
ns >"$HOME/t0"; sleep 10; ns >"$HOME/t1"
kill "$pid"; wait "$pid" 2>/dev/null || true
awk 'NR == FNR {before[$1] = $2; next} $2 != "" {ran += $2 - before[$1]}
     END {printf "%.2f\n", ran / 1e7}' "$HOME/t0" "$HOME/t1"
SH
chmod +x "$work/measure.sh"
run() { xvfb-run -a -s "-screen 0 1280x1024x24" "$work/measure.sh" "$@"; }
printf 'Vemlo, long lines:   %6s ms a second\n' "$(run "$build/src/vemlo" "$work/long.txt")"
printf 'Vemlo, short lines:  %6s ms a second\n' "$(run "$build/src/vemlo" "$work/short.txt")"
if command -v mousepad >/dev/null; then
  printf 'Mousepad, long lines:%6s ms a second\n' "$(run mousepad "$work/long.txt")"
fi

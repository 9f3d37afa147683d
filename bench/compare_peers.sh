#!/usr/bin/env bash
# Vemlo beside the other editors of the desktop (FeatherPad, Mousepad, Geany, L3afpad), each
# in a real window under one Xvfb, one program at a time, alternating the programs, best of
# RUNS (default 3): empty start memory, open 100 MB and 1 GiB of text until idle and one 20 MB
# line (time and peak memory), all with each program's word wrap on, the CPU of an idle
# focused window on long lines, and a binary file saved after an edit, compared with cmp.
# Prints the method and a table: each program, the best peer and Vemlo / best peer.
#   bench/compare_peers.sh [BUILD_DIR]        (default: build)
# Installs the editors, xvfb and xdotool when missing: they are the benchmark's, not the
# program's. The files (about 1.2 GB) go in a folder under TMPDIR, removed at the end; a run
# is stopped after CAP seconds (default 120) or past 4 GiB resident. PROGRAMS and ROWS (comma
# lists: empty,text100,text1g,line,idle,binary) choose a part of the table; "Vemlo wrap off"
# is a program of PROGRAMS too (its word wrap off through its settings).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
vemlo="$build/src/vemlo"
[ -x "$vemlo" ] || { echo "no $vemlo: build the project first" >&2; exit 1; }
packages=(featherpad mousepad geany l3afpad xvfb xdotool xauth)
. "$top/bench/install_missing.sh"
install_missing "${packages[@]}"
work="$(mktemp -d "${TMPDIR:-/tmp}/vemlo-peers-XXXXXX")"
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
random.seed(1)
def words(n):
    out, size = [], 0
    while size < n:
        w = ''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(1, 10)))
        out.append(w); size += len(w) + 1
    return ' '.join(out)[:n]
# Text: lines of 20 to 300 characters (many longer than a window is wide), in a block of
# 1 MiB written again and again.
lines, size = [], 0
while size < (1 << 20):
    line = words(random.randint(20, 300)) + '\n'
    lines.append(line); size += len(line)
block = ''.join(lines)[:1 << 20].encode()
block = block[:block.rindex(b'\n') + 1]
def text(path, total):
    with open(path, 'wb') as f:
        n = 0
        while n + len(block) <= total:
            f.write(block); n += len(block)
        rest = block[:total - n]
        f.write(rest[:rest.rfind(b'\n') + 1])
text(f'{work}/text100.txt', 100 * 1000 * 1000)
text(f'{work}/text1g.txt', 1 << 30)
open(f'{work}/line20.txt', 'w').write(words(20 * 1000 * 1000))
open(f'{work}/long.txt', 'w').write('\r\n'.join(words(12000) for _ in range(100)))
data = bytearray()
for _ in range(4):
    data += bytes(range(256)) + b'\0' * 300 + b'\xff' * 300 + b'one\rtwo\rthree\r' + bytes(range(255, -1, -1))
open(f'{work}/binary.bin', 'wb').write(data)
PY
sync  # no dirty pages of the files left to write back while a program loads them
echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GB", $2 / 1e6}' /proc/meminfo), load $(cut -d' ' -f1-3 /proc/loadavg); font: $(fc-match monospace)"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  python3 "$top/bench/window_bench.py" peers "$vemlo" "$work" --runs "${RUNS:-3}" --cap "${CAP:-120}" \
  ${PROGRAMS:+--programs "$PROGRAMS"} ${ROWS:+--rows "$ROWS"}

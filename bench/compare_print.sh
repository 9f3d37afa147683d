#!/usr/bin/env bash
# Prints the same long text (about 3 MB, about 1,000 pages) to PDF with Vemlo's Print (through
# print_bench) and with enscript + ps2pdf (or paps when enscript is missing), alternately,
# and prints each best time and the ratio (ours / theirs: at most 1.5 is the goal).
#   bench/compare_print.sh [BUILD_DIR]        (default: build)
# Installs enscript, ghostscript and poppler-utils when they are missing.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
bench="$build/bench/print_bench"
[ -x "$bench" ] || { echo "no $bench: build the project first" >&2; exit 1; }
runs="${RUNS:-3}"

if ! command -v enscript >/dev/null || ! command -v ps2pdf >/dev/null || ! command -v pdfinfo >/dev/null; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  { $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq enscript ghostscript poppler-utils; } \
    >/dev/null 2>&1 || true
fi
if command -v enscript >/dev/null && command -v ps2pdf >/dev/null; then
  other="enscript + ps2pdf"
  other_run() { enscript -q -B -p text.ps text.txt && ps2pdf text.ps other.pdf; }
elif command -v paps >/dev/null; then
  other="paps"
  other_run() { paps --format=pdf -o other.pdf text.txt; }
else
  echo "neither enscript + ps2pdf nor paps is available" >&2; exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/vemlo-print-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
for ((i = 0; i < 66000; i++)); do
  printf '%06d the quick brown fox jumps over a dog\r\n' "$i"
done > text.txt

now() { echo "${EPOCHREALTIME/./}"; }  # microseconds
best_ours=""; best_other=""
for ((r = 0; r < runs; r++)); do
  "$bench" --text=text.txt --benchmark_format=json > ours.json 2>/dev/null
  ours=$(python3 -c 'import json,sys; b=json.load(open("ours.json"))["benchmarks"][0]; print(int(b["real_time"]*1000)); sys.stderr.write("%d pages, longest gap %d ms\n" % (b["pages"], b["longest_gap_ms"]))' 2>ours.txt)
  t0=$(now); other_run; t1=$(now)
  theirs=$((t1 - t0))
  [ -z "$best_ours" ] || [ "$ours" -lt "$best_ours" ] && best_ours=$ours
  [ -z "$best_other" ] || [ "$theirs" -lt "$best_other" ] && best_other=$theirs
done
pages_other=$(pdfinfo other.pdf 2>/dev/null | awk '/^Pages:/ {print $2}')
printf 'Vemlo Print to PDF:  %6.2f s  (%s)\n' "$(echo "$best_ours / 1000000" | bc -l)" "$(cat ours.txt)"
printf '%-20s %6.2f s  (%s pages)\n' "$other:" "$(echo "$best_other / 1000000" | bc -l)" "$pages_other"
printf 'ratio (ours / theirs): %.2f\n' "$(echo "$best_ours / $best_other" | bc -l)"

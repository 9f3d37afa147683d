#!/usr/bin/env bash
# Times vemlo-tool against the standard tools on the same data, alternately, and prints
# each ratio (the other tool's best time / ours: above 1 means ours is faster), then the
# engines' own in-memory throughput from engines_throughput.
#   bench/compare_engines.sh [BUILD_DIR]        (default: build)
# Uses about 3 GB in a temporary folder; needs openssl (installed if missing, else skipped).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
tool="$build/cli/vemlo-tool"
bench="$build/bench/engines_throughput"
[ -x "$tool" ] || { echo "no $tool: build the project first" >&2; exit 1; }
runs="${RUNS:-5}"

if ! command -v openssl >/dev/null; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq openssl; } \
    >/dev/null 2>&1 || true
fi
have_openssl=0; command -v openssl >/dev/null && have_openssl=1

work="$(mktemp -d "${TMPDIR:-/tmp}/vemlo-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "preparing data in $work ..." >&2
head -c $((1 << 30)) /dev/urandom > sha.bin
head -c $((256 << 20)) /dev/urandom > rc4.bin
head -c $((384 << 20)) /dev/urandom > b64.bin
base64 -w 0 b64.bin > b64.padded             # for base64 -d (padding is fine there)
tr -d '=' < b64.padded > b64.txt             # ours: the same text without padding
head -c $((256 << 20)) /dev/urandom > hex.bin
"$tool" format hex < hex.bin > hex.txt
head -c 15000000 /dev/urandom | base64 -w 20 > lines.lf  # 1,000,000 lines of 20 characters
sed 's/$/\r/' lines.lf > lines.crlf
head -c $((50 * 1000 * 1000)) /dev/urandom | base64 -w 76 > patch.txt  # ~50 MB of text
# openssl's rc4 takes a 16-byte key: the same 16 bytes on both sides.
printf 'sixteen byte key\n' > pass
sync

now() { echo "${EPOCHREALTIME/./}"; }  # microseconds
# race "OUR COMMAND" "THEIR COMMAND": $runs alternating runs of each; the shortest wall-clock
# times (microseconds) land in ours_best and theirs_best.
ours_best=0; theirs_best=0
race() {
  ours_best=0; theirs_best=0
  local i t0 t1
  for ((i = 0; i < runs; i++)); do
    # Old output files go (and pending writes settle) outside the timed part, so neither
    # side pays for truncating the other's output.
    rm -f ./*.out; sync
    t0=$(now); eval "$1" >/dev/null 2>&1; t1=$(now)
    rm -f ./*.out; sync
    if ((ours_best == 0 || t1 - t0 < ours_best)); then ours_best=$((t1 - t0)); fi
    t0=$(now); eval "$2" >/dev/null 2>&1; t1=$(now)
    if ((theirs_best == 0 || t1 - t0 < theirs_best)); then theirs_best=$((t1 - t0)); fi
  done
}
rate() { awk -v b="$1" -v us="$2" 'BEGIN { printf "%.2f GB/s", b / us / 1000 }'; }
row() {  # row NAME BYTES OTHER-TOOL-NAME GOAL
  local ratio
  ratio=$(awk -v a="$theirs_best" -v b="$ours_best" 'BEGIN { printf "%.2f", a / b }')
  local goal="goal >= $4"
  [[ $4 == -* ]] && goal="no goal ${4#- }"
  printf '%-30s ours %7.3f s (%s)   %-22s %7.3f s   ratio %6sx   %s\n' "$1" \
    "$(awk -v u="$ours_best" 'BEGIN { print u / 1e6 }')" "$(rate "$2" "$ours_best")" "$3" \
    "$(awk -v u="$theirs_best" 'BEGIN { print u / 1e6 }')" "$ratio" "$goal"
}
size() { stat -c %s "$1"; }

echo "== vemlo-tool against the standard tools (best of $runs, page cache warm) =="
if ((have_openssl)); then
  race "'$tool' sha1 sha.bin" "openssl dgst -sha1 sha.bin"
  row "SHA-1 (sha1 FILE, mapped)" "$(size sha.bin)" "openssl dgst -sha1" 1
  race "'$tool' format rc4 --passphrase-fd 3 3<pass < rc4.bin > rc4.out" \
       "openssl enc -rc4 -provider legacy -provider default -K 7369787465656e2062797465206b6579 -in rc4.bin -out rc4.out"
  row "RC4 (format rc4)" "$(size rc4.bin)" "openssl enc -rc4" 1
  race "'$tool' rc4 rc4.bin --passphrase-fd 3 3<pass" \
       "openssl enc -rc4 -provider legacy -provider default -K 7369787465656e2062797465206b6579 -in rc4.bin -out rc4.out"
  row "RC4 (rc4 FILE, in place+sync)" "$(size rc4.bin)" "openssl enc -rc4" "- (ours also flushes to disk)"
  race "'$tool' format base64 < b64.bin > b64.out" "openssl base64 -in b64.bin -out b64.out"
  row "Base64 encoding" "$(size b64.bin)" "openssl base64" 2
else
  echo "(openssl missing and not installable: SHA-1, RC4 and Base64 encoding rows skipped)"
fi
race "'$tool' format base64 --ctrl < b64.txt > b64.out" "base64 -d < b64.padded > b64.out"
row "Base64 decoding" "$(size b64.txt)" "base64 -d (coreutils)" 4
race "'$tool' format hex < hex.bin > hex.out" "xxd -p hex.bin > hex.out"
row "Bin/Hex to hexadecimal" "$(size hex.bin)" "xxd -p" "2 GB/s"
race "'$tool' format hex --ctrl < hex.txt > hex.out" "xxd -r -p hex.txt > hex.out"
row "Bin/Hex to bytes" "$(size hex.txt)" "xxd -r -p" "2 GB/s"
race "'$tool' format sort < lines.crlf > lines.out" "LC_ALL=C sort -f < lines.lf > lines.out"
row "Sort Lines, 1M lines" "$(size lines.crlf)" "LC_ALL=C sort -f" 1
flip=0
patch_ours() {  # alternate the direction so every run has the same work
  if ((flip ^= 1)); then "$tool" patch 61626364 57585958 patch.txt; else "$tool" patch 57585958 61626364 patch.txt; fi
}
race "patch_ours" "sed 's/abcd/WXYX/g' patch.txt > patch.out"
row "Patch 50 MB (in place+sync)" "$(size patch.txt)" "sed s///g" 3
race "'$tool' format patch 61626364 57585958 < patch.txt > patch.out" "sed 's/abcd/WXYX/g' patch.txt > patch.out"
row "Patch 50 MB (format patch)" "$(size patch.txt)" "sed s///g" "- (a pipe, not the file)"

if [ -x "$bench" ]; then
  echo
  echo "== engines in memory (engines_throughput; portable:1 = without vector instructions) =="
  "$bench" --benchmark_min_time=0.5 2>/dev/null | grep -E '^[A-Z]'
fi

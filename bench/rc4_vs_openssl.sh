#!/usr/bin/env bash
# RC4 against openssl, side by side in one run: the engine in memory (engines_throughput's
# Rc4) against `openssl speed -evp rc4`, and `vemlo-tool format rc4` over a 256 MiB file
# against `openssl enc -rc4` on the same file. The two sides alternate RUNS times (default
# 5) and the best of each counts, so a busy machine hurts neither more than the other.
# Prints each ratio (ours / openssl: 1.00 or more means at least as fast).
#   bench/rc4_vs_openssl.sh [BUILD_DIR]        (default: build)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
tool="$build/cli/vemlo-tool"
bench="$build/bench/engines_throughput"
runs="${RUNS:-5}"
for f in "$tool" "$bench"; do [ -x "$f" ] || { echo "no $f: build the project first" >&2; exit 1; }; done
command -v openssl >/dev/null || { echo "openssl is needed" >&2; exit 1; }
# OpenSSL 3 keeps RC4 in its legacy provider.
providers=()
if openssl speed -provider legacy -provider default -evp rc4 -seconds 1 -bytes 16 >/dev/null 2>&1; then
  providers=(-provider legacy -provider default)
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/vemlo-rc4-XXXXXX")"
trap 'rm -rf "$work"' EXIT
head -c $((256 << 20)) /dev/urandom > "$work/data.bin"
# openssl's rc4 takes a key of 16 bytes: the same 16 bytes on both sides.
printf 'sixteen byte key\n' > "$work/pass"
key=$(printf 'sixteen byte key' | od -An -tx1 | tr -d ' \n')

now() { echo "${EPOCHREALTIME/./}"; }  # microseconds
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }

engine_ours=0 engine_theirs=0 tool_ours=0 tool_theirs=0
for ((r = 0; r < runs; r++)); do
  ours=$("$bench" --benchmark_filter='^Rc4$' --benchmark_min_time=1 --benchmark_format=json 2>/dev/null |
         awk -F': *' '/"bytes_per_second"/ { gsub(/,/, "", $2); print $2; exit }')
  theirs=$(openssl speed "${providers[@]}" -evp rc4 -seconds 2 -bytes 16384 -mr 2>/dev/null |
           awk -F: '/^\+F:/ { print $4; exit }')
  engine_ours=$(best "$engine_ours" "$ours")
  engine_theirs=$(best "$engine_theirs" "$theirs")

  rm -f "$work/out"; sync
  t0=$(now); "$tool" format rc4 --passphrase-fd 3 3<"$work/pass" <"$work/data.bin" >"$work/out"; t1=$(now)
  tool_ours=$(best "$tool_ours" "$(awk -v b=$((256 << 20)) -v us=$((t1 - t0)) 'BEGIN { print b / us * 1e6 }')")
  rm -f "$work/out"; sync
  t0=$(now); openssl enc -rc4 "${providers[@]}" -K "$key" -in "$work/data.bin" -out "$work/out"; t1=$(now)
  tool_theirs=$(best "$tool_theirs" "$(awk -v b=$((256 << 20)) -v us=$((t1 - t0)) 'BEGIN { print b / us * 1e6 }')")
done
# Both sides must produce the same bytes.
"$tool" format rc4 --passphrase-fd 3 3<"$work/pass" <"$work/data.bin" >"$work/ours"
cmp -s "$work/ours" "$work/out" || { echo "vemlo-tool and openssl disagree" >&2; exit 1; }

row() {  # row NAME OURS THEIRS OTHER
  awk -v n="$1" -v a="$2" -v b="$3" -v o="$4" 'BEGIN {
    printf "%-28s ours %6.3f GB/s   %-22s %6.3f GB/s   ratio %.2fx (goal >= 1.0)\n", n, a / 1e9, o, b / 1e9, a / b }'
}
echo "== RC4 against openssl (best of $runs alternating runs) =="
row "RC4 engine in memory" "$engine_ours" "$engine_theirs" "openssl speed -evp rc4"
row "vemlo-tool format rc4, 256 MiB" "$tool_ours" "$tool_theirs" "openssl enc -rc4"

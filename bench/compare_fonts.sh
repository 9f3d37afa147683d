#!/usr/bin/env bash
# Runs the editing-component benchmark and the document benchmark once for each face a
# user is likely to have (the monospace faces Debian packages, and two proportional ones
# in rows of their own) and prints one row per face. Installs the fonts when missing: they
# are the benchmark's, not the program's.
#   bench/compare_fonts.sh [BUILD_DIR]        (default: build)
# VEMLO_BENCH_SCALE scales the component benchmark (default 1); DOCUMENT_MB sizes the
# document benchmark (default 100).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
cmake --build "$build" --target component_bench document_bench >&2
packages=(fonts-dejavu-core fonts-noto-mono fonts-liberation2 fonts-hack fonts-firacode
          fonts-jetbrains-mono fonts-inconsolata fonts-noto-core)
. "$top/bench/install_missing.sh"
install_missing "${packages[@]}"
export QT_QPA_PLATFORM=offscreen
faces=("DejaVu Sans Mono" "Noto Sans Mono" "Liberation Mono" "Hack" "Fira Code" "JetBrains Mono"
       "Inconsolata" "DejaVu Sans" "Noto Sans")
work="$(mktemp -d "${TMPDIR:-/tmp}/vemlo-fonts-XXXXXX")"
trap 'rm -rf "$work"' EXIT
figure() { awk -F'\t' -v n="$2" '$1 == n {print $2}' "$1"; }
printf '%-18s %10s %10s %10s %10s %10s %10s %10s %10s\n' face "wrap 100MB" "wrap key" \
  "line wrap" "line key" "nowrap key" "library" "doc load" "doc key"
printf '%-18s %10s %10s %10s %10s %10s %10s %10s %10s\n' "" "s" "ms" "s" "ms" "ms" "s" "s" "ms"
for face in "${faces[@]}"; do
  if [ "$(fc-match -f '%{family[0]}' "$face")" != "$face" ]; then
    printf '%-18s not installed\n' "$face"; continue
  fi
  VEMLO_BENCH_FACE="$face" "$build/bench/component_bench" 2>/dev/null |
    sed -n '/^figures/,$p' | tail -n +2 >"$work/c.tsv"
  VEMLO_BENCH_FACE="$face" "$build/bench/document_bench" "${DOCUMENT_MB:-100}" 2>/dev/null >"$work/d.txt"
  printf '%-18s %10s %10s %10s %10s %10s %10s %10s %10s\n' "$face" \
    "$(figure "$work/c.tsv" 'wrap: load and background wrap, s')" \
    "$(figure "$work/c.tsv" 'wrap: Ctrl+End and a key after it, ms')" \
    "$(figure "$work/c.tsv" 'line, wrap: load until idle, s')" \
    "$(figure "$work/c.tsv" 'line, wrap: key at the end, ms')" \
    "$(figure "$work/c.tsv" 'line, no wrap: key at the end, ms')" \
    "$(figure "$work/c.tsv" 'library: load until idle, s')" \
    "$(awk '/^LoadDocument/ {print $2}' "$work/d.txt")" \
    "$(awk '/^typing at its end/ {print $5}' "$work/d.txt")"
done

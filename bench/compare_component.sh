#!/usr/bin/env bash
# Runs the editing-component benchmark against our QScintilla and against the same source
# without our patches, one after the other, and prints their figures side by side.
#   bench/compare_component.sh [BUILD_DIR]        (default: build)
# VEMLO_BENCH_SCALE scales every size (1 = 100 MB of lines, a 20 MB line, 22 MB of library
# bytes); the unpatched component takes minutes at full size.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
cmake --build "$build" --target component_bench component_bench_debian >&2
export QT_QPA_PLATFORM=offscreen
work="$(mktemp -d "${TMPDIR:-/tmp}/vemlo-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
for which in component_bench component_bench_debian; do
  echo "running $which ..." >&2
  "$build/bench/$which" >"$work/$which.out" 2>"$work/$which.err" || { cat "$work/$which.err" >&2; exit 1; }
  sed -n '/^figures/,$p' "$work/$which.out" | tail -n +2 >"$work/$which.tsv"
done
printf '%-44s %12s %12s\n' "" "ours" "unpatched"
# Both print the same figures in the same order.
paste "$work/component_bench.tsv" <(cut -f2 "$work/component_bench_debian.tsv") |
  while IFS=$'\t' read -r name ours theirs; do
    printf '%-44s %12s %12s\n' "$name" "$ours" "$theirs"
  done

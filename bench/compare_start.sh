#!/usr/bin/env bash
# Resident memory of an empty start: Vemlo and L3afpad, each started without a file in a fresh
# HOME under one Xvfb, measured once its window is up and it has been idle 3 s (VmRSS, and
# PSS from smaps_rollup), alternating, best of ROUNDS (default 5). It runs twice: under an
# Xvfb with GLX (as a desktop with OpenGL has it) and under one without.
#   bench/compare_start.sh [BUILD_DIR [ROUNDS [OTHER_VEMLO...]]]    (default: build 5)
# OTHER_VEMLO: further builds of vemlo measured in the same run (a copy of an older binary).
# Installs l3afpad, xvfb and xdotool when they are missing (the benchmark's set-up: L3afpad is
# no dependency of the program).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
rounds="${2:-5}"
shift $(($# < 2 ? $# : 2))
missing=()
command -v xvfb-run >/dev/null || missing+=(xvfb)
command -v xdotool >/dev/null || missing+=(xdotool)
command -v l3afpad >/dev/null || missing+=(l3afpad)
if [ ${#missing[@]} -gt 0 ]; then
  apt=(env DEBIAN_FRONTEND=noninteractive apt-get -y -qq)
  [ "$(id -u)" -eq 0 ] || apt=(sudo "${apt[@]}")
  "${apt[@]}" install "${missing[@]}" >/dev/null ||
    { "${apt[@]}" update && "${apt[@]}" install "${missing[@]}" >/dev/null; }
fi
programs=("$build/src/vemlo" "$(command -v l3afpad)" "$@")
work="$(mktemp -d "${TMPDIR:-/tmp}/vemlo-start-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cat >"$work/measure.sh" <<'SH'
#!/usr/bin/env bash
# measure.sh ROUNDS PROGRAM...: inside the X server; prints "index rss pss anon file shmem"
# (kB) for each start.
rounds="$1"; shift
for round in $(seq "$rounds"); do
  i=0
  for program in "$@"; do
    home="$(mktemp -d)"
    (
      export HOME="$home" QT_QPA_PLATFORM=xcb
      unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME
      cd "$home"
      exec "$program" >/dev/null 2>&1
    ) & pid=$!
    win=""
    for _ in $(seq 200); do
      win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1) && [ -n "$win" ] && break
      sleep 0.05
    done
    sleep 3
    if [ -n "$win" ] && [ -r /proc/"$pid"/smaps_rollup ]; then
      rss=$(awk '/^VmRSS:/ {print $2}' /proc/"$pid"/status)
      anon=$(awk '/^RssAnon:/ {print $2}' /proc/"$pid"/status)
      file=$(awk '/^RssFile:/ {print $2}' /proc/"$pid"/status)
      shmem=$(awk '/^RssShmem:/ {print $2}' /proc/"$pid"/status)
      pss=$(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup)
      echo "$i $rss $pss $anon $file $shmem"
    else
      echo "no window: $program" >&2
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
    i=$((i + 1))
  done
done
SH
chmod +x "$work/measure.sh"
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
report() {  # report TITLE XVFB_ARGS
  local title="$1" args="$2"
  xvfb-run -a -s "$args" "$work/measure.sh" "$rounds" "${programs[@]}" >"$work/runs"
  echo "$title (best of $rounds, alternating; MiB)"
  local best=()
  for i in "${!programs[@]}"; do
    # The lowest RSS (with its parts) and the lowest PSS, each over the rounds.
    best[$i]=$(awk -v i="$i" '$1 == i && (!n || $2 < r) {r = $2; a = $4; f = $5; s = $6; n = 1}
                              $1 == i && (!m || $3 < p) {p = $3; m = 1}
                              END {if (n) print r, p, a, f, s}' "$work/runs")
  done
  read -r vr vp va vf vs <<<"${best[0]}"
  read -r lr lp _ <<<"${best[1]}"
  printf '  %-22s RSS %6s  PSS %6s   (anonymous %s, files %s, shared memory %s)\n' \
    "Vemlo" "$(mib "$vr")" "$(mib "$vp")" "$(mib "$va")" "$(mib "$vf")" "$(mib "$vs")"
  printf '  %-22s RSS %6s  PSS %6s\n' "L3afpad" "$(mib "$lr")" "$(mib "$lp")"
  printf '  %-22s RSS %6s  PSS %6s\n' "Vemlo / L3afpad" \
    "$(awk -v a="$vr" -v b="$lr" 'BEGIN {printf "%.2f", a / b}')" \
    "$(awk -v a="$vp" -v b="$lp" 'BEGIN {printf "%.2f", a / b}')"
  for ((i = 2; i < ${#programs[@]}; ++i)); do
    read -r orr op oa of os <<<"${best[$i]}"
    printf '  %-22s RSS %6s  PSS %6s   (anonymous %s, files %s, shared memory %s)\n' \
      "$(basename "${programs[$i]}")" "$(mib "$orr")" "$(mib "$op")" "$(mib "$oa")" \
      "$(mib "$of")" "$(mib "$os")"
  done
}
echo "font: $(fc-match monospace 2>/dev/null || echo unknown); $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
report "Xvfb with GLX" "-screen 0 1280x1024x24"
report "Xvfb without GLX" "-screen 0 1280x1024x24 -extension GLX"

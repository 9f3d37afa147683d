#!/usr/bin/env bash
# Packs the build in $1 with CPack, installs the .deb into a throwaway root and checks it.
#   check_package.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/pack" >/dev/null
debs=("$work"/pack/vemlo_"$version"_*.deb)
[ -f "${debs[0]}" ] || fail "no package was made"
deb="${debs[0]}"

# Its dependencies come from the programs' libraries.
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libc6 libqt6widgets6 libsqlite3-0; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

# dpkg installs it into an empty root of its own.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --force-bad-path \
     --log=/dev/null -i "$deb" >/dev/null 2>"$work/dpkg.err" || { cat "$work/dpkg.err" >&2; fail "dpkg -i"; }
dpkg --root="$root" -s vemlo | grep -q "^Status: install ok installed" || fail "not installed"

u="$root/usr"
for f in bin/vemlo bin/vemlo-tool share/applications/vemlo.desktop \
         share/metainfo/org.vemlo.vemlo.metainfo.xml share/man/man1/vemlo.1.gz \
         share/man/man1/vemlo-tool.1.gz share/doc/vemlo/README.md share/doc/vemlo/LICENSE \
         share/doc/vemlo/copyright share/doc/vemlo/changelog.gz \
         share/icons/hicolor/scalable/apps/vemlo.svg; do
  [ -f "$u/$f" ] || fail "missing /usr/$f"
done
for size in 16 22 24 32 48 64 128 256; do
  png="$u/share/icons/hicolor/${size}x${size}/apps/vemlo.png"
  [ -f "$png" ] || fail "missing $png"
  # The PNG header's width and height (bytes 16-23).
  dims="$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')"
  [ "$dims" = "$(printf '%08x%08x' "$size" "$size")" ] || fail "$png is not ${size}x${size}"
done
file_out="$(od -An -c -N4 "$u/bin/vemlo" | tr -d ' ')"
[ "$file_out" = "177ELF" ] || fail "vemlo is not an ELF program"
! readelf -S "$u/bin/vemlo" | grep -q '\.symtab' || fail "vemlo is not stripped"

# The programs run from there, without any display.
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$u/bin/vemlo-tool" --version)"
[ "$out" = "vemlo-tool $version" ] || fail "vemlo-tool --version said: $out"
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$u/bin/vemlo" --version)"
[ "$out" = "vemlo $version" ] || fail "vemlo --version said: $out"
echo abc | "$u/bin/vemlo-tool" format upper | grep -qx ABC || fail "vemlo-tool format upper"

# The desktop's own checks, clean.
out="$(desktop-file-validate "$u/share/applications/vemlo.desktop" 2>&1)" || fail "$out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
appstreamcli validate --no-net --pedantic "$u/share/metainfo/org.vemlo.vemlo.metainfo.xml" \
  >"$work/as.out" 2>&1 || { cat "$work/as.out" >&2; fail "appstreamcli validate"; }
grep -q "^✔ Validation was successful\.$" "$work/as.out" || { cat "$work/as.out" >&2; fail "appstream hints"; }
for page in vemlo vemlo-tool; do
  warnings="$(MANWIDTH=80 man --warnings -l "$u/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man $page: $warnings"
done
# The menu entry names the installed program and its icon.
grep -qx "Exec=vemlo %F" "$u/share/applications/vemlo.desktop" || fail "Exec"
grep -qx "Icon=vemlo" "$u/share/applications/vemlo.desktop" || fail "Icon"

# lintian: no errors and no warnings.
lintian --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1 ||
  { cat "$work/lintian.out" >&2; fail "lintian"; }
echo "ok: $(basename "$deb")"

#!/usr/bin/env bash
# Makes the Debian package from a built tree with CPack (nothing is rebuilt)
# and checks it as a packager would:
# - the file is framewright_<version>_<arch>.deb, its contents are listed and
#   every path the installation promises is there, nothing outside /usr;
# - the dependencies were computed from the executables;
# - the programs run from the unpacked package: --version, and `profiles`
#   finds the shipped format file through ../share/framewright;
# - desktop-file-validate, appstreamcli validate and lintian find no error
#   (and no warning but the ones named below, each with its reason);
# - the screenshots the AppStream file names are those of docs/screenshots.
#
#   check_package.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3

work="$(mktemp -d "${TMPDIR:-/tmp}/fwpackage-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

if ! cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
deb="$work/framewright_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work" >&2; echo "FAILED: no $deb" >&2; exit 1; }

echo "== contents of $(basename "$deb")"
dpkg-deb -c "$deb"
mapfile -t paths < <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||')

expected=(
  /usr/bin/framewright
  /usr/bin/framewright-cli
  /usr/share/framewright/orvextarnwellformat.ini
  /usr/share/framewright/manual/index.html
  /usr/share/applications/framewright.desktop
  /usr/share/metainfo/framewright.metainfo.xml
  /usr/share/man/man1/framewright.1.gz
  /usr/share/man/man1/framewright-cli.1.gz
  /usr/share/bash-completion/completions/framewright
  /usr/share/bash-completion/completions/framewright-cli
  /usr/share/doc/framewright/README.md
  /usr/share/doc/framewright/copyright
  /usr/share/doc/framewright/changelog.gz
)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/framewright.png")
done
for path in "${expected[@]}"; do
  printf '%s\n' "${paths[@]}" | grep -qxF "$path" || fail "the package lacks $path"
done
for path in "${paths[@]}"; do
  case "$path" in
    /usr | /usr/bin | /usr/bin/* | /usr/share | /usr/share/*) ;;
    *) fail "the package installs $path outside /usr/bin and /usr/share" ;;
  esac
done

depends="$(dpkg-deb -f "$deb" Depends)"
echo "== Depends: $depends"
for library in libavformat libavcodec libqt6widgets6 libsdl2; do
  [[ "$depends" == *"$library"* ]] || fail "Depends names no $library"
done

dpkg-deb -x "$deb" "$work/root"
bin="$work/root/usr/bin"
[ "$("$bin/framewright-cli" --version)" = "framewright-cli $version" ] ||
  fail "framewright-cli --version does not say $version"
[ "$(env DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$bin/framewright" --version)" = \
  "framewright $version" ] || fail "framewright --version does not say $version"
if ! XDG_CONFIG_HOME="$work/config" "$bin/framewright-cli" profiles >"$work/profiles.log" 2>&1; then
  cat "$work/profiles.log" >&2
  fail "framewright-cli profiles from the package does not find every profile"
fi
for page in framewright framewright-cli; do
  man -l "$work/root/usr/share/man/man1/$page.1.gz" 2>/dev/null | grep -q "EXIT STATUS" ||
    fail "the manual page $page.1 has no EXIT STATUS"
  bash -n "$work/root/usr/share/bash-completion/completions/$page" ||
    fail "the completion script of $page is not valid bash"
done

echo "== desktop-file-validate"
desktop-file-validate "$work/root/usr/share/applications/framewright.desktop" ||
  fail "desktop-file-validate"

echo "== appstreamcli validate"
metainfo="$work/root/usr/share/metainfo/framewright.metainfo.xml"
appstreamcli validate --no-net --no-color "$metainfo" >"$work/appstream.log" 2>&1 || true
cat "$work/appstream.log"
# Left on purpose: the component id is the desktop entry's name, which file
# managers and user settings already refer to, not a reverse domain name.
if grep -E '^[EW]:' "$work/appstream.log" | grep -qv 'cid-desktopapp-is-not-rdns'; then
  fail "appstreamcli validate"
fi
while read -r shot; do
  [ -f "$source/docs/screenshots/$shot" ] || fail "the AppStream file names $shot, not in docs/screenshots"
done < <(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$metainfo")

echo "== lintian"
lintian_status=0
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian"

if [ "$failures" -gt 0 ]; then
  echo "check_package: $failures check(s) failed" >&2
  exit 1
fi
echo "check_package: $(basename "$deb") passes every check"

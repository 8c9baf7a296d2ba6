#!/usr/bin/env bash
# Makes the Debian package from the build, unpacks it into a throw-away root,
# checks what it lays out, and starts the installed app offscreen until it
# shows its first frame (the splash).
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'kill "${app_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

(cd "$build_dir" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/quorvell-admin_*.deb)
dpkg-deb --field "$deb" Depends | grep -q 'qml6-module-qtquick' || { echo "no run-time dependencies in $deb"; exit 1; }
root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/quorvell-admin usr/bin/quorvell-accounts usr/share/applications/quorvell-admin.desktop \
         usr/share/pixmaps/quorvell-admin.png usr/share/doc/quorvell-admin/Poppins-OFL.txt \
         usr/share/doc/quorvell-admin/Material-icons-LICENSE.txt; do
  [ -s "$root/$f" ] || { echo "missing from the package: $f"; exit 1; }
done
grep -q '^Exec=quorvell-admin$' "$root/usr/share/applications/quorvell-admin.desktop"

mkdir "$work/home"
HOME=$work/home QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES=quorvell.frames.debug=true \
  "$root/usr/bin/quorvell-admin" 2>"$work/app.log" &
app_pid=$!
for _ in $(seq 1 300); do
  if grep -q 'first frame of window' "$work/app.log"; then
    echo "The installed app showed its splash."
    exit 0
  fi
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
echo "The installed app did not show its splash:"; cat "$work/app.log"
exit 1

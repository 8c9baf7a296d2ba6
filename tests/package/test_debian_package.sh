#!/usr/bin/env bash
# Makes the Debian package from the build, unpacks it into a throw-away root,
# checks what it lays out, and starts the installed app offscreen until it
# shows its first frame (the splash). The app is asked for a dark Material
# theme and a German locale, and must still come up in its own look: the
# Material style, light (its window colour), English (United States).
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'kill "${app_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

(cd "$build_dir" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/quorvell-admin_*.deb)
dpkg-deb --field "$deb" Depends | grep -q 'qml6-module-qtquick' || { echo "no run-time dependencies in $deb"; exit 1; }
root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/quorvell-admin usr/bin/quorvell-accounts usr/bin/quorvell-catalog usr/share/applications/quorvell-admin.desktop \
         usr/share/pixmaps/quorvell-admin.png usr/share/doc/quorvell-admin/Poppins-OFL.txt \
         usr/share/doc/quorvell-admin/Material-icons-LICENSE.txt usr/lib/quorvell-admin/libquorvell-video-reader.so \
         usr/lib/quorvell-admin/libquorvell-transfer.so; do
  [ -s "$root/$f" ] || { echo "missing from the package: $f"; exit 1; }
done
grep -q '^Exec=quorvell-admin$' "$root/usr/share/applications/quorvell-admin.desktop"
# The app loads its modules from there at its first video and its first
# upload: every library they need must be on the machine.
for module in "$root"/usr/lib/quorvell-admin/*.so; do
  if ldd "$module" | grep -q 'not found'; then
    echo "$module cannot load:"; ldd "$module"; exit 1
  fi
done

mkdir "$work/home"
HOME=$work/home QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='quorvell.frames.debug=true;quorvell.startup.info=true' \
  QT_QUICK_CONTROLS_MATERIAL_THEME=Dark LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 \
  "$root/usr/bin/quorvell-admin" 2>"$work/app.log" &
app_pid=$!
for _ in $(seq 1 300); do
  grep -q 'first frame of window' "$work/app.log" && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q 'first frame of window' "$work/app.log"; then
  echo "The installed app did not show its splash:"; cat "$work/app.log"
  exit 1
fi
# #fafafa is the Material light theme's window colour.
expected='root shown: style Material, locale en_US, window colour #fafafa'
if ! grep -qF "$expected" "$work/app.log"; then
  echo "The installed app did not come up as \"$expected\":"; cat "$work/app.log"
  exit 1
fi
echo "The installed app showed its splash in its own look and locale."

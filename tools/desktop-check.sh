#!/usr/bin/env bash
# desktop-check.sh [BUILD_DIR]: makes the Debian package and checks the program as installed:
# the desktop entry (desktop-file-validate), the desktop metadata (appstreamcli), the package
# (lintian, no errors; apt resolves its dependencies), and the package unpacked into a temporary
# root, started through its launcher on a network, a session bus and a virtual display of its own
# until its window shows, having asked the service the launcher started for it; its Movie Trailers
# tab then starts the browser engine installed beside it. The same start follows in a Wayland
# session of its own (a headless weston with its X server), where the launcher runs the program
# through XWayland. Where no network of its own can be made, or weston cannot start, that start is
# skipped, saying so.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

cmake --build "$build" --target package_deb >/dev/null
deb=$(ls -t "$build"/packages/airwaveconsole_*.deb | head -1)
app_id=$(sed -n 's/^set(AWC_APP_ID "\(.*\)")$/\1/p' cmake/AwcSettings.cmake)

echo "== desktop entry and metadata"
desktop-file-validate "$build/desktop/$app_id.desktop"
appstreamcli validate --no-net --pedantic "$build/desktop/$app_id.metainfo.xml"

echo "== lintian $deb"
if ! lintian --fail-on error "$deb" >"$build/packages/lintian.log" 2>&1; then
  cat "$build/packages/lintian.log" >&2
  echo "lintian finds errors" >&2
  exit 1
fi
grep -v 'running with root privileges' "$build/packages/lintian.log" || true
# Debian's hardening flags reach every binary of the package: no hardening tag, even a pedantic one.
if lintian --display-info --pedantic "$deb" 2>&1 | grep -i 'hardening'; then
  echo "lintian finds binaries built without Debian's hardening" >&2
  exit 1
fi

echo "== the package names each dependency once, and no PostgreSQL client library"
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
if [ -n "$(sort <<<"$depends" | uniq -d)" ] || grep -qx 'libpq5' <<<"$depends"; then
  echo "the package's dependencies: $(dpkg-deb -f "$deb" Depends)" >&2
  exit 1
fi

echo "== apt resolves the package's dependencies"
apt-get -s -q install "./$deb" >/dev/null

echo "== the unpacked package starts and shows its window"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$work/root"
# A display of its own: Xvfb picks a free number and writes it to the descriptor.
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
mkdir -m 700 "$work/home" "$work/runtime"
# A network of its own, as on a fresh machine: no service answers on the program's address until
# the launcher starts the bundled one (the display is reached through its socket file). A bus of its
# own that starts nothing the machine has installed.
if ! skipped=$(tests/support/own_network.sh true); then
  echo "$skipped"
  echo "desktop checks passed, but for the start of the unpacked package"
  exit 0
fi
HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy \
  setsid tests/support/own_network.sh dbus-run-session --config-file=tests/support/private-bus.conf -- \
  "$work/root/usr/bin/airwaveconsole" >"$work/app.log" 2>&1 &
pids+=($!)
tools/installed-window-check.sh "$work/root" "$work/app.log" || exit 1
service_log="$work/home/.local/state/airwaveconsole/service.log"
grep -q 'init.php' "$service_log" 2>/dev/null || { echo "the launcher's service was not asked" >&2; exit 1; }

echo "== the unpacked package starts in a Wayland session, through XWayland"
# Run inside the session: the launcher, its window on weston's X server (the launcher's choice),
# then the Movie Trailers tab and the browser engine it starts.
start_under_wayland='
  "$1/root/usr/bin/airwaveconsole" >"$1/wayland-app.log" 2>&1 &
  launcher=$!
  trap "kill $launcher 2>/dev/null; wait $launcher 2>/dev/null" EXIT
  "$2/tools/installed-window-check.sh" "$1/root" "$1/wayland-app.log"'
mkdir -m 700 "$work/home-wayland"
status=0
HOME="$work/home-wayland" SDL_AUDIODRIVER=dummy setsid tests/support/own_network.sh \
  tests/support/wayland_session.sh --xwayland bash -c "$start_under_wayland" _ "$work" "$PWD" || status=$?
if [ "$status" -eq 77 ]; then
  echo "desktop checks passed, but for the start in a Wayland session"
  exit 0
fi
[ "$status" -eq 0 ] || exit "$status"
echo "desktop checks passed"

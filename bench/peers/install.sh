#!/usr/bin/env bash
# install.sh: installs from Debian the players and servers that the whole-program benchmarks compare
# against. Only the benchmarks need them; the tests do not.
#   goodvibes                  GTK + GStreamer radio player
#   strawberry                 Qt 6 + GStreamer music player (start-up comparison)
#   gstreamer1.0-plugins-base-apps  gst-play-1.0, with the plugins below for HTTP, MP3 and PulseAudio
#   vlc-bin, vlc-plugin-base   cvlc, run as an unprivileged user
#   mpv, nginx-light, wrk      the media player, the static-file server and its load generator
set -euo pipefail
packages=(goodvibes strawberry gstreamer1.0-plugins-base-apps gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-ugly gstreamer1.0-pulseaudio vlc-bin vlc-plugin-base mpv nginx-light wrk
  dbus-x11 xdotool)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
  --no-install-recommends "${missing[@]}"

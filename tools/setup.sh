#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds and tests with, then configures and builds.
# Safe to run again: apt-get skips what is installed, CMake reuses its build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libcurl4-openssl-dev libsqlite3-dev libcpp-httplib-dev
  qt6-base-dev libqt6opengl6-dev qt6-webengine-dev libgl-dev
  libmpv-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libsdl2-dev
  icecast2 ffmpeg xvfb xauth dbus sox mpv pulseaudio pulseaudio-utils
  wrk nginx-light
  fonts-liberation2 xdotool
  gstreamer1.0-tools gstreamer1.0-plugins-good  # bench/audio/reconnect.sh: gst-play-1.0 as a peer
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@"
# BUILD_TARGETS (space-separated) limits the build to those targets and what they need.
read -r -a targets <<< "${BUILD_TARGETS:-all}"
cmake --build "$build_dir" --target "${targets[@]}"

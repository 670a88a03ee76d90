#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds and tests with, then configures and builds;
# AWC_SETUP=run installs and builds only what the program and its service need.
# Safe to run again: apt-get skips what is installed, CMake reuses its build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

# What building and running the program and its service take (tools/run.sh: AWC_SETUP=run).
run_packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libcurl4-openssl-dev libsqlite3-dev libcpp-httplib-dev
  libssl-dev  # libcrypto: the decryption of encrypted HLS segments
  qt6-base-dev libqt6opengl6-dev qt6-webengine-dev libgl-dev
  libmpv-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libsdl2-dev
  unicode-data  # UnicodeData.txt, source of the generated upper-case mapping
  librsvg2-bin        # rsvg-convert: the icon's PNG sizes from its SVG at build time
  libxcb1-dev  # window manager hints Qt cannot express (a dialog border without buttons)
  libmpg123-dev  # the radio's MP3 decoder (FFmpeg's module loads only for other formats)
  libfaad-dev  # the radio's ADTS AAC decoder
  libsamplerate0-dev  # resamples MP3 and AAC streams whose rate is not the output's
  nlohmann-json3-dev  # JSON of the station directory's replies
  libexpat1-dev       # the programme guide's streaming XML parser
  fonts-liberation2   # the window's substitute fonts
)
# What the suites, benchmarks, sanitizer, fuzz and Windows builds add (tools/test.sh, the default).
test_packages=(
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  openssl     # encrypts the HLS segments of the radio tests
  icecast2 ffmpeg xvfb xauth dbus sox mpv pulseaudio pulseaudio-utils
  wrk nginx-light
  xdotool
  g++-mingw-w64-x86-64-posix  # the Windows cross build (tools/test-windows.sh)
  libz-mingw-w64-dev  # zlib for the Windows cross build
  wine64  # runs the Windows cross build's suites
  openbox    # a real window manager for the window tests and the pictures in docs/
  x11-utils  # xprop: reads the caption the window manager shows
  iproute2   # ip: the loopback of a test's network of its own (tests/support/own_network.sh)
  playerctl           # a real MPRIS client for the desktop tests
  at-spi2-core        # the accessibility bus's registry, for the screen reader's suite
  gir1.2-atspi-2.0 python3-gi  # that suite's reader (libatspi from Python)
  python3-dbus        # answers org.a11y.Bus on that suite's session bus
  desktop-file-utils  # desktop-file-validate on the desktop entry
  appstream           # appstreamcli validate on the metadata
  lintian             # checks the Debian package
  libpq-dev   # the service's PostgreSQL backend
  postgresql  # throwaway clusters for the service's PostgreSQL tests and benchmark
  dnsmasq-base        # a DNS server on 127.0.0.1 for the directory's SRV discovery test
  nftables            # loss, resets and blackholes on the test networks of the radio and TV engines
  vde-switch vde-wirefilter  # delay and jitter on those networks (the kernel has no netem)
  weston qt6-wayland  # a headless Wayland session for the window's Wayland suite, and Qt's platform for it
  xwayland            # weston's X server: the launcher's choice in a Wayland session (desktop-check.sh)
  python3-gi          # the test tray, a StatusNotifierWatcher on the session bus
)
if [ "${AWC_SETUP:-test}" = run ]; then
  packages=("${run_packages[@]}")
  # The program's targets and what they need, without the suites and benchmarks.
  mode_options=(-DAWC_BUILD_TESTS=OFF -DAWC_BUILD_BENCH=OFF)
  default_targets="AirwaveConsole awc-service awc-browser-engine awc_audio_decoder awc_media_engine awc-media-probe"
else
  packages=("${run_packages[@]}" "${test_packages[@]}")
  mode_options=(-DAWC_BUILD_TESTS=ON)
  default_targets=all
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  # apt's own progress shows on a terminal; a log gets its plain lines.
  quiet=(-q); [ -t 1 ] && quiet=()
  echo "Installing ${#missing[@]} Debian packages and what they depend on: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update "${quiet[@]}"
  "${sudo_cmd[@]}" apt-get install -y "${quiet[@]}" --no-install-recommends "${missing[@]}"
fi

build_dir=${BUILD_DIR:-build}
# A configured folder reconfigures itself when a CMakeLists changes; options given here, or a
# folder configured for the other mode (with or without the suites), always configure.
tests_wanted=$([ "${AWC_SETUP:-test}" = run ] && echo OFF || echo ON)
if [ ! -f "$build_dir/CMakeCache.txt" ] || (($#)) ||
  ! grep -q "^AWC_BUILD_TESTS:BOOL=$tests_wanted\$" "$build_dir/CMakeCache.txt"; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "${mode_options[@]}" "$@"
fi
# BUILD_TARGETS (space-separated) limits the build to those targets and what they need.
read -r -a targets <<< "${BUILD_TARGETS:-$default_targets}"
# A build with nothing to do says nothing; one with work shows the build tool's progress.
if ! cmake --build "$build_dir" --target "${targets[@]}" -- -n | grep -q '^ninja: no work to do'; then
  cmake --build "$build_dir" --target "${targets[@]}"
fi

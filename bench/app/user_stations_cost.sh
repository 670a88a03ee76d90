#!/usr/bin/env bash
# user_stations_cost.sh [BUILD_DIR] [ROUNDS] [REVISION]: what the user's own stations (Favourites,
# Recently Played and the directory search) cost a user who never opens them, side by side in one
# run: the program of BUILD_DIR (default build) against the same program before they came, built
# from REVISION (default: the parent of the first commit that added app/UserStations.cpp).
# - Launch to window: WINDOW_RUNS (default 20) launches of each, one after the other (with,
#   baseline, with, ...), each timed until its window shows and then killed, as startup.sh does.
# - Resident memory while playing: each launched, a station of the built-in catalog chosen and
#   played from the local Icecast (through the forwarding proxy of bench/audio), as
#   compare_players.sh plays it, on a PulseAudio null sink, and weighed after PLAY_SECONDS
#   (default 10); ROUNDS (default 5) rounds of both, each round starting with the other one.
# Each is launched and played once unmeasured first. Prints the medians and the ratios.
# The baseline is exported with git archive and built, with the build type, compiler and AWC_
# settings of BUILD_DIR and ccache when present, under BUILD_DIR/bench-runtime/user-stations-baseline/,
# where it is kept for the next run. Build BUILD_DIR as Release for figures that mean anything.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/audio/measure.sh
source bench/audio/program_station.sh
audio_bench_arguments 10 "${1:-build}" "${2:-5}"
added=$(git log --diff-filter=A --format=%H -- app/UserStations.cpp | tail -1)
revision=$(git rev-parse --verify "${3:-$added^}^{commit}")
program=$build/app/AirwaveConsole
service=$build/service/awc-service
require_built "$first_sound" "$program" "$service"
for tool in pulseaudio parec icecast2 ffmpeg nginx xdotool Xvfb dbus-daemon cmake ninja; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

# The baseline, built as BUILD_DIR is. Its build folder sits in its source as build/ does in the
# repository, so that ccache (with CCACHE_BASEDIR) can take the files that did not change.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
build_type=$(cache_value CMAKE_BUILD_TYPE)
[ "$build_type" = Release ] || echo "note: $build is a ${build_type:-default} build, not Release" >&2
baseline_root=$build/bench-runtime/user-stations-baseline/$(git rev-parse --short "$revision")
baseline_src=$baseline_root/src
if [ ! -f "$baseline_root/exported" ]; then
  rm -rf "$baseline_root" && mkdir -p "$baseline_src"
  git archive "$revision" | tar -x -C "$baseline_src"
  touch "$baseline_root/exported"
fi
settings=(-G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_C_COMPILER="$(cache_value CMAKE_C_COMPILER)"
          -DCMAKE_CXX_COMPILER="$(cache_value CMAKE_CXX_COMPILER)" -DAWC_BUILD_BENCH=OFF)
while IFS= read -r setting; do
  settings+=("-D$setting")
done < <(grep -E '^AWC_[A-Z_]+:(BOOL|STRING|PATH|FILEPATH)=' "$build/CMakeCache.txt" | grep -v '^AWC_BUILD_BENCH:')
if command -v ccache >/dev/null; then
  settings+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$bench_repo}
fi
echo "baseline: $(git log -1 --format='%h %s' "$revision" | cut -c1-100)"
echo "building it in $baseline_src/build (log: $baseline_root/build.log)"
{
  cmake -S "$baseline_src" -B "$baseline_src/build" "${settings[@]}" &&
    cmake --build "$baseline_src/build" --target AirwaveConsole --parallel "${BENCH_BUILD_JOBS:-8}"
} >"$baseline_root/build.log" 2>&1 || { tail -20 "$baseline_root/build.log" >&2; exit 1; }
baseline=$baseline_src/build/app/AirwaveConsole

audio_workspace user-stations-cost
tests/audio/icecast.sh start "$work/icecast"
url=http://127.0.0.1:$(cat "$work/icecast/port")/tone.mp3
start_display "$work"
start_session_bus "$work"
start_sound_sink
"$service" --database "$work/feedback.sqlite" >"$work/service.log" 2>&1 &
pids+=($!)
"$service" --wait-ready
start_station_proxy "$url"

run_program() {
  case $1 in
    with) measure_program with "$program" ;;
    baseline) measure_program baseline "$baseline" ;;
  esac
}
# The first start of each makes what a first start makes (the user's station store among them).
play_seconds=1 rounds=1 run_rounds "$work/warm-up" warm-up run_program with baseline >/dev/null

title='^AirwaveConsole 1\.102$'
windows=$work/windows
: >"$windows"
for _ in $(seq "${WINDOW_RUNS:-20}"); do
  for name in with baseline; do
    [ "$name" = with ] && binary=$program || binary=$baseline
    ms=$(time_to_window "$title" "$binary")
    echo "$name $ms" >>"$windows"
  done
done
results=$work/results
run_rounds "$results" "" run_program with baseline

echo
echo "medians; with = $program, baseline = $(git rev-parse --short "$revision")"
printf "%-10s %12s %12s %14s %10s\n" program "window ms" "RSS MiB" "first audio ms" "CPU %"
for name in with baseline; do
  printf "%-10s %12s %12s %14s %10s\n" "$name" "$(median "$windows" "$name" 2)" \
    "$(median "$results" "$name" 4)" "$(median "$results" "$name" 2)" "$(median "$results" "$name" 3)"
done
ratio() {  # caption with-figure baseline-figure
  awk -v c="$1" -v a="$2" -v b="$3" \
    'BEGIN { r = a / b; printf "%-42s %.3f (goal: within 3 %%: %s)\n", c, r, r <= 1.03 ? "met" : "missed" }'
}
echo
ratio "launch to window, with / baseline:" "$(median "$windows" with 2)" "$(median "$windows" baseline 2)"
ratio "resident memory playing, with / baseline:" "$(median "$results" with 4)" "$(median "$results" baseline 4)"

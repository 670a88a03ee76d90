#!/usr/bin/env bash
# tv_playback_bench.sh [BUILD_DIR]: the cost of TV playback. Plays a local live HLS stream
# (640x360, 25 fps, H.264 + AAC, served from 127.0.0.1) for BENCH_SECONDS (20) in the media
# player control (tv_bench_player) and in mpv with the video output mpv picks itself on this
# machine, alternating, BENCH_RUNS (3) times each. The control runs as on the TV tab (the tab shown
# starts loading the player, Play follows half a second later: "ours") and, as the baseline of that
# early load, with the first Play loading the player ("ours_cold"). Prints per player the medians
# of: CPU from the start of playing to the end (the control's idle wait before Play left out), peak
# resident memory, the frames shown per second (so that a player that drops frames is seen), the
# time from the start of the open to the first frame shown, and how long Play held the control's
# main thread; then the ratios against mpv and against the cold start. Uses DISPLAY, or starts its
# own Xvfb. AWC_VIDEO_SURFACE=gl (or software) fixes the control's video surface. Installs mpv from
# Debian first where it is missing (bench/peers/install.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
player=$build/bench/mediaplayer/tv_bench_player
seconds=${BENCH_SECONDS:-20}
runs=${BENCH_RUNS:-3}
[ -x "$player" ] || { echo "build tv_bench_player first ($player)" >&2; exit 1; }
"$here/../peers/install.sh"
source "$here/../peers/desktop.sh"

bench_temporary_workspace tv-playback
start_display "$work"
export XDG_RUNTIME_DIR=$work/runtime HOME=$work
mkdir -m 700 "$work/runtime"

start_live_tv_hls "$work/www"
url=$hls_url

clock_ticks=$(getconf CLK_TCK)
now_ns() { date +%s%N; }

# measure NAME COMMAND...: prints "NAME cpu_percent peak_rss_mb frames_per_s first_frame_ms
# play_block_ms"
measure() {
  local name=$1; shift
  local out=$work/$name.out
  local start_ns; start_ns=$(now_ns)
  "$@" >"$out" 2>&1 &
  local pid=$!
  local peak_kb=0 ticks=0 play_ticks= play_at_ns= stat rss
  local end_ns=$((start_ns + seconds * 1000000000))
  while [ "$(now_ns)" -lt "$end_ns" ] && kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    [ "${rss:-0}" -gt "$peak_kb" ] && peak_kb=$rss
    stat=$(cat "/proc/$pid/stat" 2>/dev/null || true)
    [ -n "$stat" ] && ticks=$(echo "${stat##*) }" | awk '{print $12 + $13}')
    if [ -z "$play_ticks" ] && grep -q play_ns "$out"; then
      play_ticks=$ticks play_at_ns=$(now_ns)
    fi
    sleep 0.25
  done
  local stop_ns; stop_ns=$(now_ns)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local play_ns first_ns first_ms=NA
  play_ns=$(sed -n 's/.*play_ns \([0-9]*\).*/\1/p' "$out" | head -1)
  first_ns=$(sed -n 's/.*first_frame_ns \([0-9]*\).*/\1/p' "$out" | head -1)
  [ -n "$play_ns" ] && [ -n "$first_ns" ] && first_ms=$(((first_ns - play_ns) / 1000000))
  local block_ns block_ms=NA
  block_ns=$(sed -n 's/.*play_block_ns \([0-9]*\).*/\1/p' "$out" | head -1)
  [ -n "$block_ns" ] && block_ms=$((block_ns / 1000000))
  local fps
  fps=$(sed -n 's/.*frames \([0-9.]*\) \([0-9-]*\).*/\1 \2/p' "$out" |
    awk 'NR == 1 { t0 = $1; n0 = $2 } { t = $1; n = $2 } END { print (t > t0) ? (n - n0) / (t - t0) : "NA" }')
  sed -n 's/.*video_output \(.*\)/\1/p' "$out" | head -1 >"$work/$name.vo"
  awk -v n="$name" -v t="$((ticks - ${play_ticks:-0}))" -v hz="$clock_ticks" -v w="$((stop_ns - ${play_at_ns:-$start_ns}))" \
    -v kb="$peak_kb" -v fps="$fps" -v ff="$first_ms" -v block="$block_ms" \
    'BEGIN { printf "%s %.1f %.0f %s %s %s\n", n, 100 * t / hz / (w / 1e9), kb / 1024, fps, ff, block }'
}

results=$work/results
for run in $(seq "$runs"); do
  measure ours "$player" "$url" $((seconds + 10)) >>"$results"
  measure ours_cold "$player" --cold "$url" $((seconds + 10)) >>"$results"
  measure mpv mpv --no-config --geometry=640x400 --osc=no --osd-level=0 --ytdl=no --volume=50 \
    --script="$here/first_frame.lua" --msg-level=all=error,first_frame=info "$url" >>"$results"
done

median() {  # player column
  awk -v p="$1" -v c="$2" '$1 == p && $c != "NA" {print $c}' "$results" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "n/a"; else printf "%.2f", a / b }'; }

echo "TV playback of $url, ${seconds} s per run, $runs runs each (CPU: 100 = one core); mpv's own video output: $(cat "$work/mpv.vo")"
printf "%-9s %8s %12s %14s %16s %14s\n" player "cpu_%" "peak_rss_MB" "frames_shown/s" "open_to_frame_ms" "play_block_ms"
for p in ours ours_cold mpv; do
  printf "%-9s %8s %12s %14s %16s %14s\n" "$p" "$(median $p 2)" "$(median $p 3)" "$(median $p 4)" "$(median $p 5)" \
    "$(median $p 6)"
done
echo "ratio cpu ours/mpv:           $(ratio "$(median ours 2)" "$(median mpv 2)") (goal <= 1.0)"
echo "ratio rss ours/mpv:           $(ratio "$(median ours 3)" "$(median mpv 3)") (goal <= 1.2)"
echo "ratio frames shown ours/mpv:  $(ratio "$(median ours 4)" "$(median mpv 4)") (same frames: 1.00)"
echo "ratio first frame ours/mpv:   $(ratio "$(median ours 5)" "$(median mpv 5)") (goal <= 1.00)"
echo "ratio first frame cold/mpv:   $(ratio "$(median ours_cold 5)" "$(median mpv 5)") (the first Play loading the player)"
echo "ratio first frame ours/cold:  $(ratio "$(median ours 5)" "$(median ours_cold 5)")"
echo "ratio Play's block ours/cold: $(ratio "$(median ours 6)" "$(median ours_cold 6)")"
echo "per run (player cpu_% peak_rss_MB frames_shown/s open_to_frame_ms play_block_ms):"; cat "$results"

#!/usr/bin/env bash
# tv_playback_bench.sh [BUILD_DIR]: the cost of TV playback. Plays a local live HLS stream
# (640x360, 25 fps, H.264 + AAC, served from 127.0.0.1) for BENCH_SECONDS (20) in the media
# player control (tv_bench_player) and in mpv with the same software-GL video output, alternating,
# BENCH_RUNS (2) times each, and prints CPU and peak resident memory over the whole run and the
# time from the start of the open to the first frame shown, with the ratios ours/mpv. Uses DISPLAY,
# or starts its own Xvfb. AWC_VIDEO_SURFACE=gl (or software) fixes the control's video surface.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
player=$build/bench/mediaplayer/tv_bench_player
seconds=${BENCH_SECONDS:-20}
runs=${BENCH_RUNS:-2}
[ -x "$player" ] || { echo "build tv_bench_player first ($player)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  Xvfb :93 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=:93
  sleep 0.5
fi
export XDG_RUNTIME_DIR=$work/runtime HOME=$work
mkdir -m 700 "$work/runtime"

ffmpeg -hide_banner -loglevel error -nostdin -re -f lavfi -i testsrc2=s=640x360:r=25 -f lavfi -i sine=f=440 \
  -c:v libx264 -preset ultrafast -tune zerolatency -pix_fmt yuv420p -g 25 -c:a aac \
  -f hls -hls_time 1 -hls_list_size 6 -hls_flags delete_segments "$work/live.m3u8" &
pids+=($!)
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work" >"$work/http.log" 2>&1 &
pids+=($!)
segments() { if [ -f "$work/live.m3u8" ]; then grep -c EXTINF "$work/live.m3u8" || true; else echo 0; fi; }
for _ in $(seq 100); do
  grep -q 'port [0-9]' "$work/http.log" 2>/dev/null && [ "$(segments)" -ge 3 ] && break
  sleep 0.1
done
port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/http.log" | head -1)
url="http://127.0.0.1:$port/live.m3u8"

clock_ticks=$(getconf CLK_TCK)
now_ns() { date +%s%N; }

# measure NAME COMMAND...: prints "NAME cpu_percent peak_rss_mb first_frame_ms"
measure() {
  local name=$1; shift
  local out=$work/$name.out
  local start_ns; start_ns=$(now_ns)
  "$@" >"$out" 2>&1 &
  local pid=$!
  local peak_kb=0 ticks=0 stat rss
  local end_ns=$((start_ns + seconds * 1000000000))
  while [ "$(now_ns)" -lt "$end_ns" ] && kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    [ "${rss:-0}" -gt "$peak_kb" ] && peak_kb=$rss
    stat=$(cat "/proc/$pid/stat" 2>/dev/null || true)
    [ -n "$stat" ] && ticks=$(echo "${stat##*) }" | awk '{print $12 + $13}')
    sleep 0.25
  done
  local wall_ns=$(($(now_ns) - start_ns))
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local play_ns first_ns first_ms=NA
  play_ns=$(sed -n 's/.*play_ns \([0-9]*\).*/\1/p' "$out" | head -1)
  first_ns=$(sed -n 's/.*first_frame_ns \([0-9]*\).*/\1/p' "$out" | head -1)
  [ -n "$play_ns" ] && [ -n "$first_ns" ] && first_ms=$(((first_ns - play_ns) / 1000000))
  awk -v n="$name" -v t="$ticks" -v hz="$clock_ticks" -v w="$wall_ns" -v kb="$peak_kb" -v ff="$first_ms" \
    'BEGIN { printf "%s %.1f %.0f %s\n", n, 100 * t / hz / (w / 1e9), kb / 1024, ff }'
}

results=$work/results
for run in $(seq "$runs"); do
  measure ours "$player" "$url" $((seconds + 10)) >>"$results"
  measure mpv mpv --no-config --vo=gpu --gpu-sw=yes --hwdec=no --geometry=640x400 --osc=no --osd-level=0 \
    --ytdl=no --volume=50 --script="$here/first_frame.lua" --msg-level=all=error,first_frame=info "$url" >>"$results"
done

echo "TV playback of $url, ${seconds} s per run, $runs runs each (CPU: 100 = one core)"
printf "%-6s %8s %12s %16s\n" player "cpu_%" "peak_rss_MB" "open_to_frame_ms"
awk '{ n[$1]++; c[$1] += $2; r[$1] += $3; if ($4 != "NA") { f[$1] += $4; fn[$1]++ } }
  END {
    for (p in n) printf "%-6s %8.1f %12.0f %16.0f\n", p, c[p] / n[p], r[p] / n[p], fn[p] ? f[p] / fn[p] : -1
    printf "ratio cpu ours/mpv:         %.2f (goal <= 1.10)\n", (c["ours"] / n["ours"]) / (c["mpv"] / n["mpv"])
    printf "ratio rss ours/mpv:         %.2f\n", (r["ours"] / n["ours"]) / (r["mpv"] / n["mpv"])
    if (fn["ours"] && fn["mpv"])
      printf "ratio first frame ours/mpv: %.2f (goal <= 1.00)\n", (f["ours"] / fn["ours"]) / (f["mpv"] / fn["mpv"])
  }' "$results"
echo "per run:"; cat "$results"

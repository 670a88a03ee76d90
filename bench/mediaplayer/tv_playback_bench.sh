#!/usr/bin/env bash
# tv_playback_bench.sh [BUILD_DIR]: the cost of TV playback. Plays the demo's local live HLS channel
# (tools/demo.sh: 640x360, 25 fps, H.264 + AAC, served from 127.0.0.1) for BENCH_SECONDS (20) from
# Play on, in turn and BENCH_RUNS (5) times each, each round starting with another player:
#   program    the whole program, its TV tab, the channel chosen and Play pressed as a user does
#   control    the media player control alone (tv_bench_player) as on the TV tab: the tab shown
#              starts loading the player, Play follows half a second later
#   cold       the control with the first Play loading the player, the baseline of that early load
#   mpv        mpv with the video output it picks itself on this machine
# all on the same display (DISPLAY, or an Xvfb of its own), session bus and PulseAudio null sink.
# Prints per player the medians with their spread (least-greatest) of: CPU from Play to the end,
# PSS, private and resident memory at the end, each summed over the player's process tree; the
# frames shown per second (so that a player that drops frames is seen), the time from the start of
# the open to the first frame shown, and how long Play held the control's main thread (the last
# three where the player reports them); then the ratios of the medians against mpv and against the
# cold start. AWC_VIDEO_SURFACE=gl (or software) fixes the control's video surface. Installs mpv
# from Debian first where it is missing (bench/peers/install.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
player=$build/bench/mediaplayer/tv_bench_player
program=$build/app/AirwaveConsole
service=$build/service/awc-service
seconds=${BENCH_SECONDS:-20}
runs=${BENCH_RUNS:-5}
for tool in "$player" "$program" "$service"; do
  [ -x "$tool" ] || { echo "build $tool first" >&2; exit 1; }
done
"$here/../peers/install.sh"
source "$here/../peers/desktop.sh"

bench_temporary_workspace tv-playback
chmod 755 "$work"  # the demo's Icecast serves its folder as its own user
on_bench_exit "$root/tools/demo.sh" stop "$work/demo"
start_display "$work"
start_session_bus "$work"
start_null_sink "$work/pulse"
export XDG_CACHE_HOME=$work/cache
"$root/tools/demo.sh" start "$work/demo" >/dev/null
url=$(awk -F'\t' 'NR == 2 { print $4 }' "$work/demo/catalogs/tv.tsv")
"$service" --database "$work/feedback.sqlite" >"$work/service.log" 2>&1 &
pids+=($!)
"$service" --wait-ready

clock_ticks=$(getconf CLK_TCK)
now_ns() { date +%s%N; }

# drive_program: in the program's window once it shows, the TV tab, the demo genre, its channel,
# then Play, whose time goes to $work/program.play as the control's own "play_ns" line does.
drive_program() {
  local window
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^AirwaveConsole 1\.102$' | head -1) || return 0
  sleep 0.5  # the window is mapped before it takes clicks
  for point in "194 10" "20 37" "300 81"; do
    # shellcheck disable=SC2086
    xdotool mousemove --window "$window" $point click 1
    sleep 0.3
  done
  echo "play_ns $(now_ns)" >"$work/program.play"
  xdotool mousemove --window "$window" 290 475 click 1
}

# measure NAME MARKS COMMAND...: runs COMMAND until $seconds after Play, whose time ("play_ns
# EPOCH_NS") the file MARKS shows (the command's own output is $work/NAME.out); prints "NAME
# cpu_percent pss_mib private_mib rss_mib frames_per_s first_frame_ms play_block_ms", NA for
# what the player does not report.
measure() {
  local name=$1 marks=$2
  shift 2
  local out=$work/$name.out
  rm -f "$work/program.play"
  local start_ns; start_ns=$(now_ns)
  "$@" >"$out" 2>&1 &
  local pid=$!
  local driver=''
  if [ "$name" = program ]; then
    drive_program &
    driver=$!
  fi
  local ticks=0 play_ticks='' play_at_ns='' end_ns=$((start_ns + (seconds + 40) * 1000000000))
  while [ "$(now_ns)" -lt "$end_ns" ] && bench_process_running "$pid"; do
    ticks=$(tree_cpu_ticks "$pid")
    if [ -z "$play_ticks" ] && grep -q play_ns "$marks" 2>/dev/null; then
      play_ticks=$ticks play_at_ns=$(now_ns) end_ns=$(($(now_ns) + seconds * 1000000000))
    fi
    sleep 0.25
  done
  local memory; memory=$(tree_memory "$pid")
  local stop_ns; stop_ns=$(now_ns)
  [ -z "$driver" ] || wait "$driver"
  stop_processes "$pid"
  [ -n "$play_ticks" ] || { echo "$name never played" >&2; return 1; }
  local play_ns first_ns first_ms=NA
  play_ns=$(sed -n 's/.*play_ns \([0-9]*\).*/\1/p' "$out" | head -1)
  first_ns=$(sed -n 's/.*first_frame_ns \([0-9]*\).*/\1/p' "$out" | head -1)
  [ -n "$play_ns" ] && [ -n "$first_ns" ] && first_ms=$(((first_ns - play_ns) / 1000000))
  local block_ns block_ms=NA
  block_ns=$(sed -n 's/.*play_block_ns \([0-9]*\).*/\1/p' "$out" | head -1)
  [ -n "$block_ns" ] && block_ms=$((block_ns / 1000000))
  local fps
  fps=$(sed -n 's/.*frames \([0-9.]*\) \([0-9-]*\).*/\1 \2/p' "$out" |
    awk 'NR == 1 { t0 = $1; n0 = $2 } { t = $1; n = $2 } END { print (NR && t > t0) ? (n - n0) / (t - t0) : "NA" }')
  sed -n 's/.*video_output \(.*\)/\1/p' "$out" | head -1 >>"$work/$name.vo"
  awk -v n="$name" -v t="$((ticks - play_ticks))" -v hz="$clock_ticks" -v w="$((stop_ns - play_at_ns))" \
    -v m="$memory" -v fps="$fps" -v ff="$first_ms" -v block="$block_ms" \
    'BEGIN { split(m, k, " ")
             printf "%s %.1f %.1f %.1f %.1f %s %s %s\n", n, 100 * t / hz / (w / 1e9), k[2] / 1024, k[3] / 1024,
                    k[1] / 1024, fps, ff, block }'
}

run_player() {
  case $1 in
    program) measure program "$work/program.play" env AWC_CATALOGS="$work/demo/catalogs" "$program" ;;
    control) measure control "$work/control.out" "$player" "$url" $((seconds + 10)) ;;
    cold) measure cold "$work/cold.out" "$player" --cold "$url" $((seconds + 10)) ;;
    mpv)
      measure mpv "$work/mpv.out" mpv --no-config --geometry=640x400 --osc=no --osd-level=0 --ytdl=no --volume=50 \
        --script="$here/first_frame.lua" --msg-level=all=error,first_frame=info "$url"
      ;;
  esac
}

players=(program control cold mpv)
results=$work/results
: >"$results"
for run in $(seq "$runs"); do
  for i in "${!players[@]}"; do
    run_player "${players[$(((run + i) % ${#players[@]}))]}" >>"$results"
  done
done

figure() { awk -v p="$1" -v c="$2" '$1 == p { print $c }' "$results" | median_spread; }  # player column
median() { figure "$1" "$2" | cut -d' ' -f1; }
with_spread() { figure "$1" "$2" | awk '$1 == "NA" { print "-"; next } { printf "%s (%s-%s)\n", $1, $2, $3 }'; }
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "NA" || b == "NA" || b == 0) print "n/a"; else printf "%.2f", a / b }'
}

echo "TV playback of $url, ${seconds} s from Play per run, $runs runs each, medians (least-greatest);"
echo "CPU (100 = one core) and memory summed over each player's process tree; mpv's own video output: $(head -1 "$work/mpv.vo")"
printf "%-8s %-17s %-19s %-19s %-19s %-17s %-17s %-15s\n" player "cpu_%" "pss_MiB" "private_MiB" "rss_MiB" \
  "frames_shown/s" "open_to_frame_ms" "play_block_ms"
for p in "${players[@]}"; do
  printf "%-8s %-17s %-19s %-19s %-19s %-17s %-17s %-15s\n" "$p" "$(with_spread "$p" 2)" "$(with_spread "$p" 3)" \
    "$(with_spread "$p" 4)" "$(with_spread "$p" 5)" "$(with_spread "$p" 6)" "$(with_spread "$p" 7)" "$(with_spread "$p" 8)"
done
echo "ratio cpu program/mpv:          $(ratio "$(median program 2)" "$(median mpv 2)") (goal <= 1.0)"
echo "ratio pss program/mpv:          $(ratio "$(median program 3)" "$(median mpv 3)") (goal <= 1.2)"
echo "ratio private program/mpv:      $(ratio "$(median program 4)" "$(median mpv 4)")"
echo "ratio cpu control/mpv:          $(ratio "$(median control 2)" "$(median mpv 2)") (the control alone)"
echo "ratio pss control/mpv:          $(ratio "$(median control 3)" "$(median mpv 3)") (the control alone)"
echo "ratio frames shown control/mpv: $(ratio "$(median control 6)" "$(median mpv 6)") (same frames: 1.00)"
echo "ratio first frame control/mpv:  $(ratio "$(median control 7)" "$(median mpv 7)") (goal <= 1.00)"
echo "ratio first frame cold/mpv:     $(ratio "$(median cold 7)" "$(median mpv 7)") (the first Play loading the player)"
echo "ratio first frame control/cold: $(ratio "$(median control 7)" "$(median cold 7)")"
echo "ratio Play's block control/cold: $(ratio "$(median control 8)" "$(median cold 8)")"
echo "per run (player cpu_% pss_MiB private_MiB rss_MiB frames_shown/s open_to_frame_ms play_block_ms):"
cat "$results"

#!/usr/bin/env bash
# bench/trailers/playback_cost.sh [BUILD_DIR]: what the Movie Trailers tab costs in the real
# program, with the browser's view drawn as the program chooses on this machine (in software on a
# software GL) against the baseline of the view composed through OpenGL (QT_QUICK_BACKEND=rhi), and
# against mpv playing the same file, alternating, on the demo's local trailer (tools/demo.sh), on a
# private Xvfb with a PulseAudio null sink:
#   flash    milliseconds of black window after the first click on the tab (captured at 50 fps)
#   cpu      CPU while the trailer plays, percent of one core over 10 s
#   pss, private, rss   memory then, MiB
# CPU and memory are summed over the player's process tree (the program's browser engine runs in
# helper processes). Prints the medians of RUNS (5) runs each with their spread (least-greatest)
# and the ratios of the medians.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
app=$build/app/AirwaveConsole
service=$build/service/awc-service
runs=${RUNS:-5}
source "$root/bench/peers/desktop.sh"
bench_temporary_workspace trailers-cost
chmod 755 "$work"
on_bench_exit "$root/tools/demo.sh" stop "$work/demo"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
until [ -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")
start_null_sink "$work/pulse"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime XDG_CACHE_HOME=$work/cache HOME=$work
"$root/tools/demo.sh" start "$work/demo" >/dev/null
trailer=$(awk -F'\t' 'NR == 2 { print $5 }' "$work/demo/catalogs/trailers.tsv")
"$service" --database "$work/feedback.sqlite" >"$work/service.log" 2>&1 &
pids+=($!)
"$service" --wait-ready

# playing_cost PID: "cpu pss private rss" of PID's process tree over the next 10 s.
playing_cost() {
  local before after memory
  before=$(tree_cpu_ticks "$1")
  sleep 10
  after=$(tree_cpu_ticks "$1")
  memory=$(tree_memory "$1")
  awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" -v m="$memory" \
    'BEGIN { split(m, k, " "); printf "%.0f %.0f %.0f %.0f\n", 100 * t / hz / 10, k[2] / 1024, k[3] / 1024, k[1] / 1024 }'
}

# measure_mpv: one run of mpv on the trailer, as long from its launch to the measure as the
# program's from Play; prints "NA cpu pss private rss".
measure_mpv() {
  mpv --no-config --osc=no --osd-level=0 --ytdl=no --really-quiet --ao=pulse "$trailer" >/dev/null 2>&1 &
  local pid=$!
  sleep 2
  echo "NA $(playing_cost "$pid")"
  stop_processes "$pid"
}

# measure BACKEND: one run; prints "flash cpu pss private rss". BACKEND empty leaves the program's
# choice.
measure() {
  local pid window X Y
  if [ -n "$1" ]; then
    QT_QUICK_BACKEND=$1 AWC_CATALOGS=$work/demo/catalogs "$app" >/dev/null 2>&1 &
  else
    AWC_CATALOGS=$work/demo/catalogs "$app" >/dev/null 2>&1 &
  fi
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^AirwaveConsole 1\.102$' | head -1)
  eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print "X=" $4} /Absolute upper-left Y/ {print "Y=" $4}')"
  sleep 1
  ffmpeg -loglevel error -y -f x11grab -framerate 50 -video_size 608x511 -i "$DISPLAY+$X,$Y" -t 3 \
    -pix_fmt gray -f rawvideo "$work/flash.raw" &
  local grabber=$!
  sleep 0.5
  xdotool mousemove --window "$window" 322 10 click 1
  wait "$grabber"
  window=$(xdotool search --onlyvisible --name '^AirwaveConsole 1\.102$' | head -1)
  for point in "11 57" "80 76" "300 98" "290 475"; do
    # shellcheck disable=SC2086
    xdotool mousemove --window "$window" $point click 1
    sleep 0.8
  done
  sleep 2
  local cost
  cost=$(playing_cost "$pid")
  stop_processes "$pid"
  # A frame is black when a sample of its pixels averages below 30 of 255.
  local flash
  flash=$(od -An -v -tu1 -w$((608 * 511)) "$work/flash.raw" |
    awk '{ s = 0; n = 0; for (i = 1; i <= NF; i += 97) { s += $i; n++ } if (s / n < 30) black++ } END { print black * 20 }')
  echo "$flash $cost"
}

: >"$work/chosen"
: >"$work/gl"
: >"$work/mpv"
for _ in $(seq "$runs"); do
  measure "" >>"$work/chosen"
  measure rhi >>"$work/gl"
  measure_mpv >>"$work/mpv"
done
figure() { cut -d' ' -f"$1" "$2" | median_spread; }  # field file
echo "the demo's trailer, medians (least-greatest) of $runs runs; CPU and memory summed over the process tree"
for field in 1 2 3 4 5; do
  name=$(echo "flash_ms cpu_percent pss_mib private_mib rss_mib" | cut -d' ' -f"$field")
  read -r chosen chosen_least chosen_greatest < <(figure "$field" "$work/chosen")
  read -r gl gl_least gl_greatest < <(figure "$field" "$work/gl")
  read -r mpv mpv_least mpv_greatest < <(figure "$field" "$work/mpv")
  awk -v n="$name" -v a="$chosen" -v b="$gl" -v c="$mpv" \
    -v sa="$chosen_least-$chosen_greatest" -v sb="$gl_least-$gl_greatest" -v sc="$mpv_least-$mpv_greatest" \
    'function ratio(x, y) { return (x != "NA" && y != "NA" && y > 0) ? sprintf("%.2f", x / y) : "-" }
     BEGIN { printf "%-12s chosen %s (%s)   OpenGL-composed %s (%s)   mpv %s (%s)   ratio to OpenGL %s, to mpv %s\n",
                    n, a, sa, b, sb, c, sc, ratio(a, b), ratio(a, c) }'
done
echo "goal: PSS playing at most 1.3x mpv's"

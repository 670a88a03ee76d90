#!/usr/bin/env bash
# bench/trailers/playback_cost.sh [BUILD_DIR]: what the Movie Trailers tab costs in the real
# program, with the browser's view drawn as the program chooses on this machine (in software on a
# software GL) against the baseline of the view composed through OpenGL (QT_QUICK_BACKEND=rhi),
# alternating, on the demo's local trailer (tools/demo.sh), on a private Xvfb:
#   flash   milliseconds of black window after the first click on the tab (captured at 50 fps)
#   cpu     CPU of the program while the trailer plays, percent of one core over 10 s
#   rss     the program's resident memory then, MiB (its helper processes not counted)
# Prints the medians of RUNS (3) runs each and their ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
app=$build/app/AirwaveConsole
service=$build/service/awc-service
runs=${RUNS:-3}
source "$root/bench/bench_common.sh"
bench_temporary_workspace trailers-cost
chmod 755 "$work"
on_bench_exit "$root/tools/demo.sh" stop "$work/demo"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
until [ -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime XDG_CACHE_HOME=$work/cache HOME=$work SDL_AUDIODRIVER=dummy
"$root/tools/demo.sh" start "$work/demo" >/dev/null
"$service" --database "$work/feedback.sqlite" >"$work/service.log" 2>&1 &
pids+=($!)
"$service" --wait-ready

# measure BACKEND: one run; prints "flash cpu rss". BACKEND empty leaves the program's choice.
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
  local before after
  before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep 10
  after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  local rss
  rss=$(awk '/VmRSS/ {print int($2 / 1024)}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  # A frame is black when a sample of its pixels averages below 30 of 255.
  local flash
  flash=$(od -An -v -tu1 -w$((608 * 511)) "$work/flash.raw" |
    awk '{ s = 0; n = 0; for (i = 1; i <= NF; i += 97) { s += $i; n++ } if (s / n < 30) black++ } END { print black * 20 }')
  echo "$flash $(((after - before) * 100 / (10 * $(getconf CLK_TCK)))) $rss"
}

: >"$work/chosen"
: >"$work/gl"
for _ in $(seq "$runs"); do
  measure "" >>"$work/chosen"
  measure rhi >>"$work/gl"
done
median() { cut -d' ' -f"$1" "$2" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for field in 1 2 3; do
  name=$(echo "flash_ms cpu_percent rss_mib" | cut -d' ' -f"$field")
  chosen=$(median "$field" "$work/chosen")
  gl=$(median "$field" "$work/gl")
  awk -v n="$name" -v a="$chosen" -v b="$gl" \
    'BEGIN { printf "%-12s chosen %6s   OpenGL-composed baseline %6s   ratio %s\n", n, a, b, (b > 0 ? sprintf("%.2f", a / b) : "-") }'
done

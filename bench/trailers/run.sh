#!/usr/bin/env bash
# bench/trailers/run.sh [BUILD_DIR]: whole-program figures of the trailer page, each beside a
# baseline measured in the same run.
#   start-up      the window with the browser control (engine not started) against the same window
#                 without it, and against starting the engine at start-up
#   first show    first TVQT::Init to the blank page answering, against writing it again warm
#   memory        PSS that the engine adds (this process and its helper processes)
# Runs on $DISPLAY, or on a private Xvfb when there is none.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
probe=$build/bench/trailers/awc_trailers_probe
baseline=$build/bench/trailers/awc_trailers_probe_baseline
runs=${RUNS:-7}
for program in "$probe" "$baseline"; do
  [ -x "$program" ] || { echo "missing $program: build the targets awc_trailers_probe and awc_trailers_probe_baseline" >&2; exit 1; }
done

. "$root/bench/trailers/browser_env.sh"

# median FIELD COMMAND...: runs COMMAND $runs times, prints the median of FIELD=value.
median() {
  local field=$1
  shift
  for _ in $(seq "$runs"); do
    "$@" 2>/dev/null | sed -n "s/^$field=//p"
  done | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
now() { date +%s%N; }
startup() { "$1" "$2" "$(now)"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "trailer page, $runs runs each, medians"
base_ms=$(median startup_ms startup "$baseline" startup)
lazy_ms=$(median startup_ms startup "$probe" startup)
eager_ms=$(median startup_ms startup "$probe" startup-eager)
printf "start-up to first paint, without browser: %s ms\n" "$base_ms"
printf "with the browser control, engine not started: %s ms (ratio %s to without browser)\n" \
  "$lazy_ms" "$(ratio "$lazy_ms" "$base_ms")"
printf "with the engine started at start-up: %s ms (ratio %s to without browser)\n" \
  "$eager_ms" "$(ratio "$eager_ms" "$base_ms")"

runs=${FIRST_SHOW_RUNS:-3}
: > "$work/first-show"
for _ in $(seq "$runs"); do "${private_bus[@]}" "$probe" first-show 2>/dev/null >> "$work/first-show"; done
pick() { sed -n "s/^$1=//p" "$work/first-show" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
first_ms=$(pick first_show_ms)
warm_ms=$(pick warm_write_ms)
before_kb=$(pick pss_before_kb)
added_kb=$(pick pss_added_kb)
printf "first show to blank page ready: %s ms; warm rewrite %s ms; ratio %s\n" \
  "$first_ms" "$warm_ms" "$(ratio "$first_ms" "$warm_ms")"
printf "memory: %s MB PSS before the first show, %s MB added by the engine; ratio %s\n" \
  "$(awk -v k="$before_kb" 'BEGIN { printf "%.0f", k / 1024 }')" \
  "$(awk -v k="$added_kb" 'BEGIN { printf "%.0f", k / 1024 }')" \
  "$(ratio "$((before_kb + added_kb))" "$before_kb")"

# The whole program, when it is built: start-up to the main window on screen, then a click on the
# "Movie Trailers" tab. Before the click the engine must not run (no helper processes); the click
# starts it (time to its page renderer) and adds the memory measured 3 s later.
app=${AWC_PROGRAM:-$build/app/AirwaveConsole}
if [ ! -x "$app" ]; then
  echo "whole program: $app not built, skipped"
  exit 0
fi
command -v xdotool >/dev/null || { echo "whole program: xdotool missing, skipped"; exit 0; }
descendants() {
  local children
  children=$(pgrep -P "$1" || true)
  for child in $children; do echo "$child"; descendants "$child"; done
}
pss_kb() {
  local total=0 pss
  for pid in "$1" $(descendants "$1"); do
    pss=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
    total=$((total + ${pss:-0}))
  done
  echo "$total"
}
ms_since() { echo $((($(now) - $1) / 1000000)); }
: > "$work/program"
for _ in $(seq "${PROGRAM_RUNS:-3}"); do
  started=$(now)
  "$app" > /dev/null 2>&1 &
  program=$!
  window=
  until window=$(xdotool search --onlyvisible --name '^AirwaveConsole' 2>/dev/null | head -n 1) && [ -n "$window" ]; do
    sleep 0.01
  done
  echo "startup_ms=$(ms_since "$started")" >> "$work/program"
  sleep 1
  echo "helpers_before=$(descendants "$program" | wc -l)" >> "$work/program"
  before=$(pss_kb "$program")
  clicked=$(now)
  xdotool mousemove --window "$window" 318 10 click 1
  # The engine's process starts two zygote helpers; the page's renderer is the first process forked
  # from one.
  until [ "$(descendants "$program" | wc -l)" -ge 4 ]; do
    sleep 0.01
  done
  echo "renderer_ms=$(ms_since "$clicked")" >> "$work/program"
  sleep 3
  echo "pss_before_kb=$before" >> "$work/program"
  echo "pss_added_kb=$(($(pss_kb "$program") - before))" >> "$work/program"
  # SIGTERM does not end the program (a library below it catches it); its helpers follow it.
  kill -KILL "$program"
  wait "$program" 2>/dev/null || true
done
cp "$work/program" "$work/first-show"
printf "whole program (%s runs, medians): start-up to main window shown %s ms; engine helper processes before the tab is shown: %s\n" \
  "${PROGRAM_RUNS:-3}" "$(pick startup_ms)" "$(pick helpers_before)"
printf "whole program: tab click to the page's renderer running %s ms; memory %s MB PSS before, %s MB added (ratio %s)\n" \
  "$(pick renderer_ms)" "$(awk -v k="$(pick pss_before_kb)" 'BEGIN { printf "%.0f", k / 1024 }')" \
  "$(awk -v k="$(pick pss_added_kb)" 'BEGIN { printf "%.0f", k / 1024 }')" \
  "$(ratio "$(($(pick pss_before_kb) + $(pick pss_added_kb)))" "$(pick pss_before_kb)")"

#!/usr/bin/env bash
# startup.sh APP SERVICE BASELINE [RUNS]: the time from starting a process to its window being on
# the screen, for the program (with its service check against the bundled service) and for the
# empty-window baseline, alternating, on the display in $DISPLAY (Xvfb when unset). Prints the
# medians and their ratio. The program runs on a session bus of the script's own, and also with no
# bus at all, which leaves its desktop side (the player on the bus, one running copy, song
# notifications) out; the ratio of the two shows what that side costs at start.
set -euo pipefail
app=$1 service=$2 baseline=$3 runs=${4:-10}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  # A free display number, chosen by Xvfb: a fixed one is shared with whoever else runs this.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(cat "$work/display")"
fi
"$service" --database "$work/feedback.sqlite" >"$work/service.log" 2>&1 &
pids+=($!)
"$service" --wait-ready
mkdir -m 700 "$work/runtime"
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
bus_address=$(sed -n 1p <<<"$bus")
pids+=("$(sed -n 2p <<<"$bus")")
no_bus="unix:path=$work/no-bus"

# Milliseconds from launch to the window titled $2 being mapped, with the session bus at $3.
time_to_window() {
  local start end pid
  start=$(date +%s%N)
  DBUS_SESSION_BUS_ADDRESS=$3 XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy "$1" >/dev/null 2>&1 &
  pid=$!
  # xdotool's own --sync waits in half-second steps; poll in 5 ms steps instead.
  until xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || { echo "$1 ended before its window showed" >&2; exit 1; }
    sleep 0.005
  done
  end=$(date +%s%N)
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/app.ms"
: >"$work/app-no-bus.ms"
: >"$work/baseline.ms"
for _ in $(seq "$runs"); do
  time_to_window "$app" '^AirwaveConsole 1\.102$' "$bus_address" >>"$work/app.ms"
  time_to_window "$app" '^AirwaveConsole 1\.102$' "$no_bus" >>"$work/app-no-bus.ms"
  time_to_window "$baseline" '^AirwaveConsole baseline$' "$bus_address" >>"$work/baseline.ms"
done
app_ms=$(median <"$work/app.ms")
no_bus_ms=$(median <"$work/app-no-bus.ms")
baseline_ms=$(median <"$work/baseline.ms")
echo "start to window shown, median of $runs: AirwaveConsole $app_ms ms (without a bus $no_bus_ms ms), empty Qt window $baseline_ms ms"
echo "runs (ms): AirwaveConsole $(tr '\n' ' ' <"$work/app.ms")| without a bus $(tr '\n' ' ' <"$work/app-no-bus.ms")| baseline $(tr '\n' ' ' <"$work/baseline.ms")"
awk -v a="$app_ms" -v b="$baseline_ms" 'BEGIN { printf "ratio AirwaveConsole / empty window = %.2f\n", a / b }'
awk -v a="$app_ms" -v b="$no_bus_ms" 'BEGIN { printf "ratio AirwaveConsole on a bus / without one = %.3f\n", a / b }'

#!/usr/bin/env bash
# startup.sh APP SERVICE BASELINE [RUNS]: the time from starting a process to its first window being
# on the screen, for the program (with its service check against the bundled service), Goodvibes
# (GTK + GStreamer radio player), Strawberry (Qt + GStreamer music player) and the empty-window
# baseline, taking turns, on an Xvfb of its own under the openbox window manager (a window shows
# once the manager has framed and mapped it, as on a desktop), with the real audio path (a
# PulseAudio null sink). Prints the medians with their spread (least-greatest) and the program's
# ratios of medians to each. Installs the peers
# from Debian first (bench/peers/install.sh). The program also runs with no session bus at all,
# which leaves its desktop side (the player on the bus, one running copy, song notifications) out;
# the ratio of the two shows what that side costs at start. Each one is launched once untimed
# first, so that none is charged for a first start in a fresh session (caches, first-run set-up).
set -euo pipefail
app=$1 service=$2 baseline=$3 runs=${4:-10}
here=$(cd "$(dirname "$0")" && pwd)
"$here/../peers/install.sh"
source "$here/../peers/desktop.sh"
bench_temporary_workspace startup
# A desktop session's order: the display, its bus, then the sound server (started before the bus,
# PulseAudio launches a bus of its own through the display and leaves it running).
unset DISPLAY
start_display "$work"
start_window_manager "$work"
start_session_bus "$work"
start_null_sink "$work/pulse"
"$service" --database "$work/feedback.sqlite" >"$work/service.log" 2>&1 &
pids+=($!)
"$service" --wait-ready

median() { median_spread | cut -d' ' -f1; }

names=(AirwaveConsole AirwaveConsole-no-bus Goodvibes Strawberry baseline)
# launch NAME: one launch of that contender, printing its milliseconds.
launch() {
  case $1 in
    AirwaveConsole) time_to_window '^AirwaveConsole 1\.102$' "$app" ;;
    AirwaveConsole-no-bus)
      time_to_window '^AirwaveConsole 1\.102$' env DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$app" ;;
    Goodvibes) time_to_window '^Goodvibes$' goodvibes ;;
    Strawberry) time_to_window '^Strawberry Music Player' strawberry ;;
    baseline) time_to_window '^AirwaveConsole baseline$' "$baseline" ;;
  esac
}
for name in "${names[@]}"; do launch "$name" >/dev/null; : >"$work/$name.ms"; done
for _ in $(seq "$runs"); do
  for name in "${names[@]}"; do launch "$name" >>"$work/$name.ms"; done
done
echo "start to first window shown under openbox, median (least-greatest) of $runs runs (ms), with a PulseAudio null sink:"
for name in "${names[@]}"; do
  read -r mid least greatest < <(median_spread <"$work/$name.ms")
  printf '%-22s %6s (%s-%s)   runs: %s\n' "$name" "$mid" "$least" "$greatest" "$(tr '\n' ' ' <"$work/$name.ms")"
done
app_ms=$(median <"$work/AirwaveConsole.ms")
for name in AirwaveConsole-no-bus Goodvibes Strawberry baseline; do
  awk -v a="$app_ms" -v b="$(median <"$work/$name.ms")" -v n="$name" \
    'BEGIN { printf "ratio AirwaveConsole / %s = %.2f%s\n", n, a / b, n == "Goodvibes" ? " (goal <= 1)" : n == "baseline" ? " (goal <= 2)" : "" }'
done

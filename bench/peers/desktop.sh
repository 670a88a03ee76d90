# desktop.sh, sourced by the whole-program benchmarks: a desktop session of their own under a work
# folder, and the time a program takes to show its window there. Each function appends the
# processes it leaves running to the array `pids` of bench_common.sh.
source "$(dirname "${BASH_SOURCE[0]}")/../bench_common.sh"

# start_null_sink DIR: PulseAudio in user mode under DIR (also as root) with a null sink only, made
# the default; exports what clients need to reach it. Its socket sits in a folder of its own that an
# unprivileged user can reach too.
start_null_sink() {
  local dir=$1
  mkdir -p "$dir"/{home,run,config,socket} && chmod 700 "$dir/run"
  export HOME=$dir/home XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/config
  export PULSE_SERVER=unix:$dir/socket/native SDL_AUDIODRIVER=pulseaudio
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --disable-shm=no \
    --load="module-null-sink sink_name=awc_null rate=44100 channels=2" \
    --load="module-native-protocol-unix socket=$dir/socket/native auth-anonymous=1" \
    >"$dir/pulseaudio.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink awc_null
  chmod 777 "$dir/socket/native"
}

# start_display DIR: an Xvfb of its own on a free number unless DISPLAY names one. -noreset: the
# server would otherwise reset when its last client leaves and turn away one that connects then.
start_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$1/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do [ -s "$1/display" ] && break; sleep 0.05; done
  export DISPLAY=:$(cat "$1/display")
}

# start_window_manager DIR: openbox on $DISPLAY, as a desktop has one: the program's window is
# mapped, framed and focused by it, which a bare X server leaves out of the time to a window.
# Only on the bench's own X server, which has no window manager yet.
start_window_manager() {
  openbox >"$1/openbox.log" 2>&1 &
  pids+=($!)
  window_manager_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
  wait_until 10 window_manager_up || { echo "openbox did not start" >&2; exit 1; }
}

# start_session_bus DIR: a private session bus that starts no service the machine has installed,
# and settings kept in memory, for the GTK players.
start_session_bus() {
  dbus-daemon --config-file="$bench_repo/tests/support/private-bus.conf" --nofork --print-address=3 3>"$1/bus" \
    >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do [ -s "$1/bus" ] && break; sleep 0.05; done
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$1/bus")
  export DBUS_SESSION_BUS_ADDRESS GSETTINGS_BACKEND=memory
}

# time_to_window PATTERN COMMAND...: the milliseconds from launching COMMAND to a visible window
# whose name matches PATTERN; the process is killed then.
time_to_window() {
  local pattern=$1 start end pid
  shift
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  pid=$!
  # xdotool's own --sync waits in half-second steps; poll in 5 ms steps instead.
  until xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || { echo "$1 ended before its window showed" >&2; exit 1; }
    sleep 0.005
  done
  end=$(date +%s%N)
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  echo $(((end - start) / 1000000))
}

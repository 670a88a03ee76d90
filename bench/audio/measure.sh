# measure.sh, sourced by the audio bench scripts (from the repository root, with $work, $pids,
# $first_sound and $play_seconds set): a PulseAudio null sink whose monitor is recorded for the
# whole run, and the helpers that time and weigh each player on it.

# start_sound_sink: PulseAudio in user mode under the work folder (also as root), with a null
# sink only, and one recording of its monitor in $monitor: the low-latency recorder also keeps
# the null sink from stalling new streams, and counting its samples times every player alike.
start_sound_sink() {
  mkdir -p "$work"/pulse/{home,run,config} && chmod 700 "$work/pulse/run"
  export HOME=$work/pulse/home XDG_RUNTIME_DIR=$work/pulse/run XDG_CONFIG_HOME=$work/pulse/config
  export PULSE_SERVER=unix:$work/pulse/run/native SDL_AUDIODRIVER=pulseaudio
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --disable-shm=no \
    --load="module-null-sink sink_name=awc_null rate=44100 channels=2" \
    --load="module-native-protocol-unix socket=$work/pulse/run/native auth-anonymous=1" \
    >"$work/pulse/pulseaudio.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink awc_null
  monitor=$work/monitor.raw
  parec --latency-msec=20 -d awc_null.monitor --format=s16le --rate=44100 --channels=2 --raw >"$monitor" 2>/dev/null &
  pids+=($!)
  sleep 1
}

clock_ticks=$(getconf CLK_TCK)
cpu_ticks() { cut -d')' -f2 "/proc/$1/stat" | awk '{print $12 + $13}'; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
now_ns() { date +%s%N; }
# measure NAME COMMAND...: prints "NAME first_ms cpu_percent rss_mib".
measure() {
  local name=$1
  shift
  sleep 1  # the last player's sound has drained
  local first=$work/first-$name
  "$first_sound" "$monitor" "$(stat -c %s "$monitor")" >"$first" &
  local watcher=$!
  "$@" >"$work/out-$name" 2>&1 &
  local player=$!
  if ! wait "$watcher"; then
    kill "$player" 2>/dev/null || true
    echo "$name: no sound within 10 s" >&2
    return 1
  fi
  local first_ms ticks_before ticks_after rss
  first_ms=$(cat "$first")
  ticks_before=$(cpu_ticks "$player")
  sleep "$play_seconds"
  ticks_after=$(cpu_ticks "$player")
  rss=$(rss_kib "$player")
  kill "$player" 2>/dev/null || true
  wait "$player" 2>/dev/null || true
  awk -v n="$name" -v f="$first_ms" -v t="$((ticks_after - ticks_before))" -v hz="$clock_ticks" \
    -v s="$play_seconds" -v r="$rss" 'BEGIN { printf "%s %d %.2f %.1f\n", n, f, 100 * t / hz / s, r / 1024 }'
}

median() {  # results-file player column
  awk -v p="$2" -v c="$3" '$1 == p {print $c}' "$1" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}

# run_rounds RESULTS LABEL FUNCTION PLAYER...: $rounds rounds of "FUNCTION PLAYER" for every
# player, each line printed and kept in RESULTS. Each round starts with another player, so that
# none always meets a cold server.
run_rounds() {
  local results=$1 label=$2 function=$3
  shift 3
  local players=("$@") round i player line
  : >"$results"
  for round in $(seq 1 "$rounds"); do
    for i in "${!players[@]}"; do
      player=${players[$(((round + i) % ${#players[@]}))]}
      line=$("$function" "$player")
      echo "$label round $round: $line"
      echo "$line" >>"$results"
    done
  done
}

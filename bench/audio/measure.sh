# measure.sh, sourced by the audio bench scripts from the repository root: their common arguments,
# a PulseAudio null sink whose monitor is recorded for the whole run, and the helpers that time and
# weigh each player on it (these use the scripts' $work and $pids).
source bench/bench_common.sh
source bench/peers/desktop.sh

# audio_bench_arguments PLAY_SECONDS_DEFAULT [BUILD_DIR] [ROUNDS]: sets $play_seconds (from
# PLAY_SECONDS), $build (default build), $rounds (default 5) and the tools every script runs,
# $harness and $first_sound.
audio_bench_arguments() {
  play_seconds=${PLAY_SECONDS:-$1}
  build=$(realpath "${2:-build}")
  rounds=${3:-5}
  harness=$build/bench/audio/awc_radio_harness
  first_sound=$build/bench/audio/awc_first_sound
}

# require_built TOOL...: ends the script unless every TOOL is built.
require_built() {
  local tool
  for tool in "$@"; do
    [ -x "$tool" ] || { echo "build $tool first" >&2; exit 1; }
  done
}

# audio_workspace NAME: bench_workspace under the build's bench-runtime; at exit the script's
# Icecast, if it started one, stops too.
audio_workspace() {
  bench_workspace "$build/bench-runtime/$1"
  on_bench_exit tests/audio/icecast.sh stop "$work/icecast"
}

# start_sound_sink: desktop.sh's null sink under $work/pulse, and one recording of its monitor in
# $monitor.
start_sound_sink() {
  start_null_sink "$work/pulse"
  monitor=$work/monitor.raw
  record_sink awc_null "$monitor"
  pids+=($!)
  sleep 1
}

# record_sink SINK FILE: records SINK's monitor into FILE in the background ($! is the recorder):
# the low-latency recorder also keeps the null sink from stalling new streams, and counting its
# samples times every player alike.
record_sink() {
  parec --latency-msec=20 -d "$1.monitor" --format=s16le --rate=44100 --channels=2 --raw >"$2" 2>/dev/null &
}

# player_command PLAYER URL: sets the array $player_argv to the command line that plays URL with
# PLAYER, one of: engine (the radio engine's harness), mpv, gst-play, vlc (cvlc as the
# unprivileged user nobody, with a home of its own under $work).
player_command() {
  case $1 in
    engine) player_argv=("$harness" "$2") ;;
    mpv) player_argv=(mpv --no-config --no-video --really-quiet --ao=pulse "$2") ;;
    gst-play) player_argv=(gst-play-1.0 --no-interactive -q --audiosink=pulsesink "$2") ;;
    # setpriv and env hand over by exec, so the process started is VLC itself.
    vlc)
      mkdir -p "$work/vlc-home" && chown nobody "$work/vlc-home"
      player_argv=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work/vlc-home" XDG_RUNTIME_DIR=
        cvlc --no-video --aout=pulse "$2")
      ;;
    *) echo "no player named $1" >&2; return 1 ;;
  esac
}

# sound_again_verdict OURS PEER...: our time to sound again against the best of the peers' (ms;
# 0: no gap at all; -1: the sound never came back), with the goal of at most half of it.
sound_again_verdict() {
  local ours=$1
  shift
  awk -v a="$ours" -v peers="$*" 'BEGIN {
    best = -1
    n = split(peers, p, " ")
    for (i = 1; i <= n; i++) if (p[i] != "" && p[i] >= 0 && (best < 0 || p[i] < best)) best = p[i]
    if (a == 0) verdict = "no gap at all: met"
    else if (a < 0) verdict = "never came back: missed"
    else if (best < 0) verdict = "the others never came back: met"
    else if (best == 0) verdict = "the best had no gap: missed"
    else verdict = sprintf("%.2fx the best (goal <= 0.5x: %s)", a / best, a / best <= 0.5 ? "met" : "missed")
    print verdict
  }'
}

clock_ticks=$(getconf CLK_TCK)
cpu_ticks() { cut -d')' -f2 "/proc/$1/stat" | awk '{print $12 + $13}'; }
now_ns() { date +%s%N; }
# measure NAME COMMAND...: prints "NAME first_ms cpu_percent rss_mib pss_mib private_mib", then
# $measure_extra if set; the first audio is timed from the launch. CPU and memory are the player's
# whole process tree's (bench_common.sh's tree_cpu_ticks and tree_memory). A player that needs a
# hand before it sounds, such as a window to click in or a command to send, names two functions:
# $after_start, called once it is launched with the launch time (epoch ns), and $start_sound,
# called once its sound is listened for, so that its first audio is timed from there. Both run in
# measure's own shell and may set measure_extra. $player_input, if set, is the player's standard
# input (a pipe its commands are written to).
measure() {
  local name=$1
  shift
  sleep 1  # the last player's sound has drained
  local launched_ns; launched_ns=$(now_ns)
  "$@" <"${player_input:-/dev/null}" >"$work/out-$name" 2>&1 &
  local player=$!
  [ -z "${after_start:-}" ] || "$after_start" "$launched_ns"
  local first=$work/first-$name
  "$first_sound" "$monitor" "$(stat -c %s "$monitor")" >"$first" &
  local watcher=$!
  [ -z "${start_sound:-}" ] || "$start_sound"
  if ! wait "$watcher"; then
    kill "$player" 2>/dev/null || true
    wait "$player" 2>/dev/null || true
    echo "$name: no sound within 10 s" >&2
    return 1
  fi
  local first_ms ticks_before ticks_after memory
  first_ms=$(cat "$first")
  ticks_before=$(tree_cpu_ticks "$player")
  sleep "$play_seconds"
  ticks_after=$(tree_cpu_ticks "$player")
  memory=$(tree_memory "$player")
  kill "$player" 2>/dev/null || true
  wait "$player" 2>/dev/null || true
  awk -v n="$name" -v f="$first_ms" -v t="$((ticks_after - ticks_before))" -v hz="$clock_ticks" \
    -v s="$play_seconds" -v m="$memory" -v e="${measure_extra:-}" \
    'BEGIN { split(m, k, " ")
             printf "%s %d %.2f %.1f %.1f %.1f%s\n", n, f, 100 * t / hz / s, k[1] / 1024, k[2] / 1024, k[3] / 1024,
                    e == "" ? "" : " " e }'
}

# median RESULTS PLAYER COLUMN: the median of that column over the player's lines, empty for none;
# with_spread the same as "MEDIAN (LEAST-GREATEST)", "-" for none.
median() { awk -v p="$2" -v c="$3" '$1 == p {print $c}' "$1" | median_spread | awk '$1 != "NA" { print $1 }'; }
with_spread() {
  awk -v p="$2" -v c="$3" '$1 == p {print $c}' "$1" | median_spread |
    awk '$1 == "NA" { print "-"; next } { printf "%s (%s-%s)\n", $1, $2, $3 }'
}

# run_rounds [--skip-failed] RESULTS LABEL FUNCTION PLAYER...: $rounds rounds of "FUNCTION PLAYER"
# for every player, each line printed ("LABEL round N: ...", or "round N: ..." for an empty LABEL)
# and kept in RESULTS. A failed round ends the run, or with --skip-failed is left out. Each round
# starts with another player, so that none always meets a cold server.
run_rounds() {
  local skip_failed=false
  [ "$1" != --skip-failed ] || { skip_failed=true; shift; }
  local results=$1 label=$2 function=$3
  shift 3
  local players=("$@") round i player line
  : >"$results"
  for round in $(seq 1 "$rounds"); do
    for i in "${!players[@]}"; do
      player=${players[$(((round + i) % ${#players[@]}))]}
      if ! line=$("$function" "$player"); then
        $skip_failed && continue
        return 1
      fi
      echo "${label:+$label }round $round: $line"
      echo "$line" >>"$results"
    done
  done
}

#!/usr/bin/env bash
# soak.sh [BUILD_DIR] [RADIO_SECONDS] [TV_SECONDS]: hours of play, the radio and the TV engine at
# the same time, each in a process of its own (run by hand, not in CI). The defaults are 7200 s of
# radio and 3600 s of TV; 0 leaves one out, and a run of a few minutes checks the script itself.
#  - Radio: the radio harness plays the local Icecast 128 kbit/s MP3 stream. Every 10 s the mount's
#    title becomes "Soak N", N counting up; every 10 minutes (a third of a run shorter than half an
#    hour) Icecast drops the listener (admin killclient) and the engine must connect again by
#    itself. The titles the harness reports must come in order, and none may be missing that
#    Icecast sent. Icecast sends the current title in every listener's first metadata block and a
#    new one at the next block (one a second at this rate), so a title was sent when, just before
#    the next one was set, Icecast listed a listener connected for 2 s or more; a title that was
#    current only while the listener was away was never sent, and is reported apart.
#  - TV: the media player control (tv_bench_player, on an Xvfb of its own, its sound going to a
#    PulseAudio null sink) plays a live HLS stream made by ffmpeg (1 s segments, older ones
#    deleted) and served locally; the frames it counts every second must keep moving.
# Every 30 s each player's resident memory (RSS), PSS, thread count and open descriptors are
# sampled. Verdict, after a warm-up of 5 minutes (a fifth of a run shorter than 25 minutes): RSS
# grows by at most 2 MiB and threads and descriptors end no higher than they were, each comparing
# the median of the last five samples with that of the first five after the warm-up.
# Each part keeps its files under BUILD_DIR/bench-runtime/soak-radio and soak-tv.
set -euo pipefail
script=$(realpath "$0")
cd "$(dirname "$script")/.."
source bench/audio/measure.sh
build=$(realpath "${1:-build}")
radio_seconds=${2:-7200}
tv_seconds=${3:-3600}
sample_every=30

warmup_of() { echo $(($1 < 1500 ? $1 / 5 : 300)); }

# sleep_until_ns EPOCH_NS: the loops keep their pace from the start, however long a step took.
sleep_until_ns() {
  local left=$(($1 - $(now_ns)))
  ((left <= 0)) || sleep "$(awk -v ns="$left" 'BEGIN { printf "%.3f", ns / 1e9 }')"
}

# take_sample ELAPSED PID: one line of process_sample, printed and kept in $work/samples.
take_sample() {
  local sample
  sample=$(process_sample "$2")
  echo "$1 $sample" >>"$work/samples"
  awk -v t="$1" -v s="$sample" 'BEGIN {
    split(s, v, " ")
    printf "%5d s: rss %d KiB, pss %d KiB, threads %d, fds %d\n", t, v[1], v[2], v[3], v[4]
  }'
}

# soak_verdict WARMUP_SECONDS: the verdict on $work/samples; fails when a goal is missed.
soak_verdict() {
  awk -v warmup="$1" '
    function median(column, from, to,   i, j, k, x, a) {
      k = 0
      for (i = from; i <= to; i++) a[++k] = v[column, i]
      for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { x = a[j]; a[j] = a[j - 1]; a[j - 1] = x }
      return a[int((k + 1) / 2)]
    }
    $1 >= warmup { n++; for (c = 2; c <= 5; c++) v[c, n] = $c }
    END {
      if (n < 2) { print "too few samples after the warm-up: missed"; exit 1 }
      w = n < 10 ? int(n / 2) : 5
      split("rss pss threads fds", name, " ")
      missed = 0
      for (c = 2; c <= 5; c++) {
        first = median(c, 1, w); last = median(c, n - w + 1, n)
        low = high = v[c, 1]
        for (i = 2; i <= n; i++) { if (v[c, i] < low) low = v[c, i]; if (v[c, i] > high) high = v[c, i] }
        if (c <= 3) {
          line = sprintf("%s: %d KiB after the warm-up, %d KiB at the end, growth %d KiB (%d to %d seen)",
                         name[c - 1], first, last, last - first, low, high)
          if (c == 2) { met = last - first <= 2048; line = line sprintf(", goal <= 2048 KiB: %s", met ? "met" : "missed") }
        } else {
          met = last <= first
          line = sprintf("%s: %d after the warm-up, %d at the end (%d to %d seen), flat: %s",
                         name[c - 1], first, last, low, high, met ? "met" : "missed")
        }
        if (c != 3 && !met) missed = 1
        print line
      }
      printf "(%d samples after a %d s warm-up, medians of %d)\n", n, warmup, w
      exit missed
    }' "$work/samples"
}

# Radio: the harness on Icecast, titles every 10 s, the listener dropped every 10 minutes.
radio_soak() {
  local seconds=$radio_seconds warmup cut_every
  warmup=$(warmup_of "$seconds")
  cut_every=$((seconds < 1800 ? seconds / 3 : 600))
  audio_bench_arguments 0 "$build"
  require_built "$harness"
  audio_workspace soak-radio
  tests/audio/icecast.sh start "$work/icecast"
  local port password
  port=$(cat "$work/icecast/port")
  password=$(cat "$work/icecast/password")
  admin() { curl -sf -u "admin:$password" "http://127.0.0.1:$port/admin/$1"; }
  # listener_seconds: how long each listener of the mount has been connected, one a line.
  listener_seconds() { admin "listclients?mount=/tone.mp3" | grep -o '<Connected>[0-9]*' | cut -d'>' -f2; }
  listening() { [ -n "$(listener_seconds)" ]; }

  SDL_AUDIODRIVER=dummy "$harness" "http://127.0.0.1:$port/tone.mp3" >"$work/harness.out" 2>&1 &
  local player=$!
  pids+=("$player")
  wait_until 15 listening || { echo "the harness did not connect" >&2; exit 1; }
  echo "$seconds s, a title every 10 s, the listener dropped every $cut_every s"

  local start_ns t title=0 cut_ns failed=0
  start_ns=$(now_ns)
  : >"$work/sent"
  for ((t = 0; t <= seconds; t += 10)); do
    sleep_until_ns $((start_ns + t * 1000000000))
    kill -0 "$player" 2>/dev/null || { echo "the harness died" >&2; exit 1; }
    if ((title > 0)); then
      echo "$title $(listener_seconds | sort -n | tail -1)" >>"$work/sent"
    fi
    if ((t < seconds)); then
      title=$((title + 1))
      admin "metadata?mount=/tone.mp3&mode=updinfo&song=Soak%20$title" >/dev/null
    fi
    ((t == 0 || t % sample_every)) || take_sample "$t" "$player"
    if ((t > 0 && t < seconds && t % cut_every == 0)); then
      cut_ns=$(now_ns)
      for id in $(admin "listclients?mount=/tone.mp3" | grep -o '<ID>[0-9]*' | cut -d'>' -f2); do
        admin "killclient?mount=/tone.mp3&id=$id" >/dev/null
      done
      if wait_until 60 listening; then
        echo "$t s: listener dropped, connected again after $((($(now_ns) - cut_ns) / 1000000)) ms"
      else
        echo "$t s: listener dropped, not connected again within 60 s"
        failed=1
      fi
    fi
  done
  # The engine reports a title once it is heard, a buffer's length after it arrived.
  wait_until 20 grep -q " code 7  Soak $title\$" "$work/harness.out" || true
  stop_bench_processes

  awk '
    FILENAME == ARGV[1] { sent[$1] = $2 >= 2; last = $1; next }
    $3 == "code" && $4 == 7 && $5 == "Soak" {
      n = $6 + 0
      if (n < previous) { disorder++; late = late " " n }
      else previous = n
      received[n] = 1
    }
    END {
      for (i = 1; i <= last; i++) {
        if (i in received) got++
        else if (sent[i]) { lost++; lost_list = lost_list " " i }
        else { away++; away_list = away_list " " i }
      }
      printf "titles: %d set, %d received, %d never sent while the listener was away%s\n",
             last, got, away, away ? " (" substr(away_list, 2) ")" : ""
      printf "titles lost: %d%s, out of order: %d%s: %s\n", lost, lost ? " (" substr(lost_list, 2) ")" : "",
             disorder, disorder ? " (" substr(late, 2) ")" : "", lost + disorder == 0 ? "met" : "missed"
      exit lost + disorder > 0
    }' "$work/sent" "$work/harness.out" || failed=1
  soak_verdict "$warmup" || failed=1
  return "$failed"
}

# TV: the media player control on a live HLS stream.
tv_soak() {
  local seconds=$tv_seconds warmup
  warmup=$(warmup_of "$seconds")
  local tv_player=$build/bench/mediaplayer/tv_bench_player
  require_built "$tv_player"
  bench_workspace "$build/bench-runtime/soak-tv"
  start_display "$work"
  start_session_bus "$work"
  start_null_sink "$work/pulse"
  start_live_tv_hls "$work/www"

  "$tv_player" "$hls_url" $((seconds + 60)) >"$work/player.out" 2>&1 &
  local player=$!
  pids+=("$player")
  wait_until 30 grep -q first_frame_ns "$work/player.out" || { echo "no picture within 30 s" >&2; exit 1; }
  echo "$seconds s of $hls_url"

  local start_ns t failed=0
  start_ns=$(now_ns)
  for ((t = sample_every; t <= seconds; t += sample_every)); do
    sleep_until_ns $((start_ns + t * 1000000000))
    kill -0 "$player" 2>/dev/null || { echo "the player died" >&2; exit 1; }
    take_sample "$t" "$player"
  done
  stop_bench_processes

  echo "states and errors after the first frame:"
  sed -n '/first_frame_ns/,$ { /^status \|^error /p }' "$work/player.out" | sort | uniq -c
  awk '$1 == "frames" {
      if (!started || $3 > frames) { if (started && $2 - moved > freeze) freeze = $2 - moved; moved = $2; frames = $3 }
      started = 1; now = $2
    }
    END {
      if (now - moved > freeze) freeze = now - moved
      printf "frames shown: %d, longest freeze %.1f s (goal < 5 s: %s)\n", frames, freeze, freeze < 5 ? "met" : "missed"
      exit freeze >= 5
    }' "$work/player.out" || failed=1
  soak_verdict "$warmup" || failed=1
  return "$failed"
}

case ${SOAK_PART:-both} in
  radio) radio_soak ;;
  tv) tv_soak ;;
  both)
    start_bench_bookkeeping ""
    declare -A part_pid
    for part in radio tv; do
      seconds_var=${part}_seconds
      ((${!seconds_var} > 0)) || continue
      SOAK_PART=$part "$script" "$build" "$radio_seconds" "$tv_seconds" > >(sed -u "s/^/$part: /") 2>&1 &
      part_pid[$part]=$!
      pids+=($!)
    done
    verdict=0
    for part in "${!part_pid[@]}"; do
      if wait "${part_pid[$part]}"; then
        echo "$part soak: met"
      else
        echo "$part soak: missed"
        verdict=1
      fi
    done
    pids=()
    exit "$verdict"
    ;;
esac

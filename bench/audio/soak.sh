#!/usr/bin/env bash
# soak.sh [BUILD_DIR] [SECONDS]: plays the local Icecast 128 kbit/s MP3 stream through the radio
# harness for SECONDS (default 3600, an hour; run by hand, not in CI), with a title change every
# minute, sampling resident memory every 30 s. Memory must stay flat: within 5 % of the level
# reached after the first five minutes of warm-up. Prints the samples and the verdict.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/audio/measure.sh
audio_bench_arguments 0 "${1:-build}"
seconds=${2:-3600}
require_built "$harness"

audio_workspace audio-soak
tests/audio/icecast.sh start "$work/icecast"
port=$(cat "$work/icecast/port")
password=$(cat "$work/icecast/password")

SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$harness" "http://127.0.0.1:$port/tone.mp3" >"$work/harness.out" 2>&1 &
player=$!
pids+=("$player")

warmup=$((seconds < 600 ? seconds / 5 : 300))
baseline=""
worst=0
for ((elapsed = 30; elapsed <= seconds; elapsed += 30)); do
  sleep 30
  kill -0 "$player" 2>/dev/null || { echo "the harness died" >&2; exit 1; }
  if ((elapsed % 60 == 0)); then
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'GET /admin/metadata?mount=/tone.mp3&mode=updinfo&song=Minute%%20%d HTTP/1.0\r\nAuthorization: Basic %s\r\n\r\n' \
      "$((elapsed / 60))" "$(printf 'admin:%s' "$password" | base64)" >&3
    cat <&3 >/dev/null
    exec 3>&-
  fi
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$player/status")
  echo "$elapsed s: $rss KiB"
  if ((elapsed >= warmup)); then
    [ -n "$baseline" ] || baseline=$rss
    deviation=$(awk -v r="$rss" -v b="$baseline" 'BEGIN { d = (r - b) / b * 100; printf "%.1f", d < 0 ? -d : d }')
    worst=$(awk -v d="$deviation" -v w="$worst" 'BEGIN { print (d > w) ? d : w }')
  fi
done
titles=$(grep -c " code 7 " "$work/harness.out" || true)
echo "baseline $baseline KiB after warm-up, largest deviation $worst %, $titles titles received"
awk -v w="$worst" 'BEGIN { if (w <= 5) { print "memory flat within 5 %: met" } else { print "memory flat within 5 %: missed"; exit 1 } }'

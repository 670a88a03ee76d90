#!/usr/bin/env bash
# bench/trailers/screenshot.sh [BUILD_DIR] [OUT_PNG]: plays a generated trailer in the player page
# and saves the browser control (default docs/trailer-playing.png). Runs on $DISPLAY, or on a
# private Xvfb when there is none.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=$(realpath -m "${2:-$root/docs/trailer-playing.png}")
probe=$build/bench/trailers/awc_trailers_probe
[ -x "$probe" ] || { echo "missing $probe: build the target awc_trailers_probe" >&2; exit 1; }

. "$root/bench/trailers/browser_env.sh"

font=/usr/share/fonts/truetype/dejavu/DejaVuSans
ffmpeg -y -v error -f lavfi -i "mandelbrot=size=854x480:rate=25,format=yuv420p" \
  -f lavfi -i sine=frequency=220:duration=10 -t 10 \
  -vf "drawtext=fontfile=$font-Bold.ttf:text='SAMPLE MOVIE':fontcolor=white:fontsize=44:x=(w-text_w)/2:y=h-110:shadowx=2:shadowy=2,drawtext=fontfile=$font.ttf:text='In theatres May 2007':fontcolor=0xdddddd:fontsize=22:x=(w-text_w)/2:y=h-58" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -movflags +faststart -shortest "$work/trailer.mp4"

python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work" > "$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.05
done
"${private_bus[@]}" "$probe" screenshot "http://127.0.0.1:$port/trailer.mp4" "$out" 2>/dev/null
echo "saved $out"

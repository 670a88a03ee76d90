# shellcheck shell=bash
# bench_common.sh, sourced by every benchmark script: its work folder, the processes it starts in
# the background, their end when the script exits however it exits, and free ports.
#   bench_workspace DIR             $work is DIR, emptied first and kept after the run for a look
#   bench_temporary_workspace NAME  $work is a new folder /tmp/awc-bench-NAME.XXXXXX, removed at exit
#   pids+=($!)                      a process started in the background, ended at exit
#   on_bench_exit COMMAND...        runs at exit, once the processes have ended
#   stop_bench_processes            ends the processes in $pids now
#   stop_processes PID...           ends these processes now, in the same way
#   free_port                       a TCP port of 127.0.0.1 on which nothing listens
#   start_live_hls DIR FFMPEG_ARGS  a live HLS stream made by ffmpeg and served over HTTP: $hls_url
#   start_live_tv_hls DIR           the same with the TV benches' picture and sound
#   process_sample PID              "RSS_KiB PSS_KiB THREADS FDS" of a running process
#   process_tree PID                PID and its descendants, one a line
#   tree_memory PID                 "RSS_KiB PSS_KiB PRIVATE_KiB" summed over the process tree
#   tree_cpu_ticks PID              clock ticks of CPU of the process tree's live members
#   median_spread                   "MEDIAN MIN MAX" of the numbers on its input ("NA" for none)
# $bench_repo is the repository's root.
bench_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$bench_repo/tests/support/wait_until.sh"

bench_workspace() {
  work=$1
  rm -rf "$work" && mkdir -p "$work"
  start_bench_bookkeeping ""
}

bench_temporary_workspace() {
  work=$(mktemp -d "/tmp/awc-bench-$1.XXXXXX")
  start_bench_bookkeeping "$work"
}

# start_bench_bookkeeping TEMPORARY: empty lists of processes and exit steps, and the exit trap
# that ends them and removes TEMPORARY (a folder, or "" for none).
start_bench_bookkeeping() {
  pids=()
  bench_exit_steps=()
  bench_temporary_folder=$1
  trap end_bench EXIT
}

on_bench_exit() {
  bench_exit_steps+=("$(printf '%q ' "$@")")
}

# All are told to end before any is waited for, so that the slow ones end side by side; one that
# is still running 5 s later (some catch SIGTERM) is killed.
stop_bench_processes() {
  stop_processes "${pids[@]}"
  pids=()
}

stop_processes() {
  local pid
  for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
  for pid in "$@"; do
    for _ in $(seq 50); do bench_process_running "$pid" || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

# bench_process_running PID: neither gone nor ended and waiting to be reaped.
bench_process_running() {
  local state
  state=$(cut -d')' -f2 "/proc/$1/stat" 2>/dev/null | awk '{ print $1 }')
  [ -n "$state" ] && [ "$state" != Z ]
}

end_bench() {
  stop_bench_processes
  local step
  for step in "${bench_exit_steps[@]}"; do eval "$step" || true; done
  [ -z "$bench_temporary_folder" ] || rm -rf "$bench_temporary_folder"
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# start_live_hls DIR FFMPEG_ARGUMENTS...: ffmpeg makes a live stream in real time from the inputs and
# codecs in FFMPEG_ARGUMENTS (with -hls_time among them) into DIR/live.m3u8, six segments listed and
# older ones deleted, as a live channel's origin does; Python's http.server serves DIR on a free port.
# Returns once three segments are listed and the playlist is served, with $hls_url its address.
start_live_hls() {
  local dir=$1
  shift
  mkdir -p "$dir"
  ffmpeg -nostdin -hide_banner -loglevel error -re "$@" -f hls -hls_list_size 6 -hls_flags delete_segments \
    "$dir/live.m3u8" >"$dir.ffmpeg.out" 2>&1 &
  pids+=($!)
  local port
  port=$(free_port)
  python3 -m http.server --bind 127.0.0.1 --directory "$dir" "$port" >"$dir.http.out" 2>&1 &
  pids+=($!)
  hls_url=http://127.0.0.1:$port/live.m3u8
  live_hls_ready() {
    [ -f "$dir/live.m3u8" ] && [ "$(grep -c '#EXTINF' "$dir/live.m3u8")" -ge 3 ] && curl -sf "$hls_url" >/dev/null
  }
  wait_until 30 live_hls_ready || { echo "the live HLS stream did not start" >&2; exit 1; }
}

# start_live_tv_hls DIR: start_live_hls with the picture and sound of the TV benches: 640x360 at
# 25 fps in H.264 with a key frame a second, AAC sound, 1 s segments.
start_live_tv_hls() {
  start_live_hls "$1" -f lavfi -i testsrc2=s=640x360:r=25 -f lavfi -i sine=f=440 \
    -c:v libx264 -preset ultrafast -tune zerolatency -pix_fmt yuv420p -g 25 -c:a aac -hls_time 1
}

# process_sample PID: prints its resident memory and proportional share (PSS: shared pages split
# among their users), both in KiB, its thread count and its count of open descriptors.
process_sample() {
  local rss pss threads fds
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$1/status")
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$1/status")
  pss=$(awk '/^Pss:/ { print $2 }' "/proc/$1/smaps_rollup")
  fds=$(find "/proc/$1/fd" -mindepth 1 -maxdepth 1 | wc -l)
  echo "$rss $pss $threads $fds"
}

# process_tree PID: PID and every process below it, so that a player's helper processes (a
# browser engine's renderers, a sandbox, a wrapper's child) count as the player.
process_tree() {
  ps -e -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2 }
    END {
      tree[root] = 1
      for (grown = 1; grown;) {
        grown = 0
        for (p in parent) if (!(p in tree) && (parent[p] in tree)) { tree[p] = 1; grown = 1 }
      }
      for (p in tree) print p
    }'
}

# tree_memory PID: resident memory, proportional share (PSS: shared pages split among their users)
# and private memory (pages no other process maps), in KiB, each summed over PID's process tree.
# The summed RSS counts a page shared inside the tree once per process; PSS and private do not.
tree_memory() {
  local pid
  for pid in $(process_tree "$1"); do cat "/proc/$pid/smaps_rollup" 2>/dev/null || true; done |
    awk '/^Rss:/ { rss += $2 } /^Pss:/ { pss += $2 } /^Private_(Clean|Dirty):/ { private += $2 }
         END { printf "%d %d %d\n", rss, pss, private }'
}

# tree_cpu_ticks PID: user + system clock ticks of PID's process tree, its members alive now.
tree_cpu_ticks() {
  local pid
  for pid in $(process_tree "$1"); do cut -d')' -f2 "/proc/$pid/stat" 2>/dev/null || true; done |
    awk '{ ticks += $12 + $13 } END { print ticks + 0 }'
}

# median_spread: the median, the least and the greatest of the numbers on its input, one a line
# ("NA" lines left out); "NA NA NA" when there are none.
median_spread() {
  grep -v '^NA$' | sort -g | awk '{ v[NR] = $1 }
    END {
      if (!NR) { print "NA NA NA"; exit }
      printf "%s %s %s\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR]
    }'
}

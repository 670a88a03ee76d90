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
# $bench_repo is the repository's root.
bench_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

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

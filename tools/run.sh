#!/usr/bin/env bash
# Set-up, build, then runs the program with its bundled service on 127.0.0.1 (stopped afterwards).
set -euo pipefail
cd "$(dirname "$0")/.."

# The set-up shows apt's and the build's own progress, and nothing once everything is in place.
if ! tools/setup.sh; then
  echo "set-up or build failed (see above)" >&2
  exit 1
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run it under a virtual one, e.g.  xvfb-run -a tools/run.sh" >&2
  exit 1
fi

data_dir=${AWC_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/airwaveconsole}
mkdir -p "$data_dir"
build/service/awc-service --database "$data_dir/feedback.sqlite" >>"$data_dir/service.log" 2>&1 &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null' EXIT
build/service/awc-service --wait-ready

build/app/AirwaveConsole

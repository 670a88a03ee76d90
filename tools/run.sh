#!/usr/bin/env bash
# Installs and builds what the program and its service need (not the suites: tools/test.sh adds
# those), then runs the program with its bundled service on its socket in the user's runtime
# folder, stopped afterwards. Its exit code is the program's.
set -euo pipefail
cd "$(dirname "$0")/.."

# The set-up shows apt's and the build's own progress, and nothing once everything is in place.
if ! AWC_SETUP=run tools/setup.sh; then
  echo "set-up or build failed (see above)" >&2
  exit 1
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run it under a virtual one, e.g.  xvfb-run -a tools/run.sh" >&2
  exit 1
fi

# The service's socket lives in the runtime folder, which only this user may enter; a session
# without one (su, a container) gets one of this run's own.
made_runtime=
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  made_runtime=$(mktemp -d)
  export XDG_RUNTIME_DIR=$made_runtime
fi
build_dir=${BUILD_DIR:-build}
service=$build_dir/service/awc-service
if "$service" --wait-ready --wait-seconds 0 >/dev/null 2>&1; then
  echo "Another AirwaveConsole service already answers on this user's socket (an installed copy's?);" \
    "stop it first, e.g.  systemctl --user stop airwaveconsole-service.socket airwaveconsole-service" >&2
  exit 1
fi

data_dir=${AWC_DATA_DIR:-${XDG_STATE_HOME:-$HOME/.local/state}/airwaveconsole}
mkdir -p "$data_dir"
"$service" --database "$data_dir/feedback.sqlite" >>"$data_dir/service.log" 2>&1 &
service_pid=$!
cleanup() {
  kill "$service_pid" 2>/dev/null || true
  wait "$service_pid" 2>/dev/null || true
  if [ -n "$made_runtime" ]; then rm -rf "$made_runtime"; fi
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Ready once our own service answers; it may also end first (its socket or database taken).
source tests/support/wait_until.sh
service_ready() {
  kill -0 "$service_pid" 2>/dev/null || return 0
  "$service" --wait-ready --wait-seconds 0 >/dev/null 2>&1
}
if ! wait_until 10 service_ready || ! kill -0 "$service_pid" 2>/dev/null; then
  echo "The bundled service did not start; the end of its log ($data_dir/service.log):" >&2
  tail -n 5 "$data_dir/service.log" >&2
  exit 1
fi

status=0
"$build_dir/app/AirwaveConsole" "$@" || status=$?
exit "$status"

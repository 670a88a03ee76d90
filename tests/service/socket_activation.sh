#!/usr/bin/env bash
# socket_activation.sh SERVICE: the service started the way systemd's socket unit starts it: it
# serves on the listening socket it is handed (descriptor 3, LISTEN_FDS/LISTEN_PID) rather than
# making one of its own, stops by itself after --idle-exit seconds without a request, and leaves
# the handed-over socket file in place for the next start.
set -euo pipefail
. "$(dirname "$0")/../support/wait_until.sh"
service=$1
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$*" >&2; [ -f "$work/log" ] && cat "$work/log" >&2; exit 1; }
mkdir -m 700 "$work/runtime"
handed=$work/runtime/handed.sock

# As systemd does: bind and listen, then start the service with the socket as descriptor 3 and
# LISTEN_PID naming the started process (exec keeps the pid).
python3 - "$handed" "$service" "$work" >"$work/log" 2>&1 <<'PY' &
import os, socket, sys
path, service, work = sys.argv[1:]
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(path)
listener.listen()
if listener.fileno() != 3:
    os.dup2(listener.fileno(), 3)
os.set_inheritable(3, True)
os.environ.update(LISTEN_FDS="1", LISTEN_PID=str(os.getpid()), XDG_RUNTIME_DIR=work + "/runtime")
os.execv(service, [service, "--idle-exit", "2", "--database", work + "/feedback.sqlite"])
PY
pid=$!
"$service" --wait-ready --socket "$handed" --wait-seconds 20 >/dev/null || fail "no answer on the handed-over socket"
[ ! -e "$work/runtime/airwaveconsole" ] || fail "the service made a socket of its own beside the handed-over one"
grep -q 'listening on the socket systemd handed over' "$work/log" || fail "the log does not say where it listens"
# Idle now: it stops by itself, with status 0, and the socket stays for systemd.
wait_until 20 sh -c "! kill -0 $pid 2>/dev/null" || fail "still running after --idle-exit"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || fail "ended with $status after --idle-exit"
grep -q 'stopping after 2 s without a request' "$work/log" || fail "the log does not say why it stopped"
[ -S "$handed" ] || fail "the handed-over socket file is gone"
echo "socket activation checks passed"

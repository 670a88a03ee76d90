#!/usr/bin/env bash
# launcher_test.sh LAUNCHER PROGRAM SERVICE: the launcher as installed (bin/airwaveconsole beside
# libexec/airwaveconsole/), on a machine without a user systemd, in a home and runtime folder of
# the test's own. --help and --version answer without starting anything or making any file; an
# unknown option is refused with the usage line and exit 2; the service it starts on the socket
# ends with the player, and with it when SIGHUP reaches the launcher's process group (a closed
# terminal); the launcher's exit code is the player's.
set -euo pipefail
. "$(dirname "$0")/../support/wait_until.sh"
launcher=$1 program=$2 service=$3
work=$(mktemp -d)
group=
cleanup() {
  if [ -n "$group" ]; then kill -KILL -- "-$group" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/bin" "$work/libexec/airwaveconsole" "$work/path" "$work/home"
mkdir -m 700 "$work/runtime"
cp "$launcher" "$work/bin/airwaveconsole"
ln -s "$service" "$work/libexec/airwaveconsole/awc-service"
ln -s "$program" "$work/libexec/airwaveconsole/AirwaveConsole"
printf '#!/bin/sh\nexit 1\n' >"$work/path/systemctl"  # no user systemd here
chmod +x "$work/path/systemctl"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime PATH=$work/path:$PATH
unset XDG_STATE_HOME
state=$HOME/.local/state/airwaveconsole
fail() { echo "$*" >&2; exit 1; }

made_nothing() {
  [ ! -e "$state" ] || fail "$1 made $state"
  [ -z "$(ls -A "$XDG_RUNTIME_DIR")" ] || fail "$1 made $(ls -A "$XDG_RUNTIME_DIR") in the runtime folder"
}
"$work/bin/airwaveconsole" --version >"$work/out" 2>&1 || fail "--version failed: $(cat "$work/out")"
grep -q '^AirwaveConsole 1\.102$' "$work/out" || fail "--version printed: $(cat "$work/out")"
made_nothing --version
"$work/bin/airwaveconsole" --catalogs somewhere --help >"$work/out" 2>&1 || fail "--help failed: $(cat "$work/out")"
grep -q '^Usage: AirwaveConsole' "$work/out" || fail "--help printed: $(cat "$work/out")"
made_nothing --help
status=0
"$work/bin/airwaveconsole" --no-such-option >"$work/out" 2>&1 || status=$?
[ "$status" = 2 ] || fail "an unknown option ended with $status, not 2"
grep -q '^Usage: airwaveconsole' "$work/out" || fail "an unknown option printed: $(cat "$work/out")"
made_nothing "an unknown option"

# A stand-in player: it asks the service the launcher started, notes that, then does what the
# test says (waits, or ends with its own exit code).
rm "$work/libexec/airwaveconsole/AirwaveConsole"
cat >"$work/libexec/airwaveconsole/AirwaveConsole" <<'PLAYER'
#!/bin/sh
"$(dirname "$0")/awc-service" --wait-ready --wait-seconds 0 || exit 70
touch "$XDG_RUNTIME_DIR/player-asked"
[ "$1" = wait ] && exec sleep 600
exit "$1"
PLAYER
chmod +x "$work/libexec/airwaveconsole/AirwaveConsole"
nothing_left() { ! ps -o pid= -g "$group" >/dev/null; }
socket_gone() { [ -z "$(find "$XDG_RUNTIME_DIR" -type s)" ]; }

status=0
setsid "$work/bin/airwaveconsole" 3 || status=$?
[ "$status" = 3 ] || fail "the launcher ended with $status, the player with 3"
[ -e "$XDG_RUNTIME_DIR/player-asked" ] || fail "the player found no service"
socket_gone || fail "the service's socket outlived the player"
grep -q 'listening on unix:' "$state/service.log" || fail "the service did not listen on its socket: $(cat "$state/service.log")"
rm "$XDG_RUNTIME_DIR/player-asked"
# Without a runtime folder (su, a container) the launcher makes one of its own for the socket.
status=0
env -u XDG_RUNTIME_DIR setsid "$work/bin/airwaveconsole" 4 || status=$?
[ "$status" = 4 ] || fail "without a runtime folder the launcher ended with $status, the player with 4"

setsid "$work/bin/airwaveconsole" wait &
group=$!
wait_until 20 test -e "$XDG_RUNTIME_DIR/player-asked" || fail "the player did not start"
kill -HUP -- "-$group"
wait_until 20 nothing_left || fail "left running after SIGHUP: $(ps -o pid=,args= -g "$group")"
socket_gone || fail "the service's socket outlived SIGHUP"
group=
echo "launcher checks passed"

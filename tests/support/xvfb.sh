#!/usr/bin/env bash
# xvfb.sh start|stop DISPLAY: a virtual X server on a display number the caller chose, for scripts
# that keep one across several programs (the test suites start their own: gui_session.sh). A
# server that already serves DISPLAY is reused and left running; only a server started here is
# stopped here.
# -noreset: by default the server resets when its last client leaves, and a program that connects
# during that reset is turned away; programs that run one after another would meet that.
set -u
action=$1
display=${2:?usage: xvfb.sh start|stop DISPLAY}
number=${display#:}
pidfile=${TMPDIR:-/tmp}/awc-xvfb-${number}.pid
. "$(dirname "$0")/wait_until.sh"
gone() { ! kill -0 "$1" 2>/dev/null; }

case $action in
  start)
    # A lock whose process is gone, or whose number now belongs to another program, is stale.
    owner=$(tr -d ' ' < "/tmp/.X${number}-lock" 2>/dev/null)
    if [ -n "$owner" ] && [ "$(cat "/proc/$owner/comm" 2>/dev/null)" = Xvfb ]; then
      echo "reusing X server on $display"
      exit 0
    fi
    rm -f "/tmp/.X${number}-lock" "/tmp/.X11-unix/X${number}"
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    echo $! > "$pidfile"
    wait_until 30 test -e "/tmp/.X11-unix/X${number}" && exit 0
    echo "Xvfb did not start on $display" >&2
    exit 1
    ;;
  stop)
    # Waits until the server is gone, so that a run that follows starts its own server rather
    # than reusing one that is shutting down.
    if [ -f "$pidfile" ]; then
      pid=$(cat "$pidfile")
      kill "$pid" 2>/dev/null
      wait_until 10 gone "$pid" || kill -KILL "$pid" 2>/dev/null
      rm -f "$pidfile"
    fi
    exit 0
    ;;
esac
echo "usage: xvfb.sh start|stop DISPLAY" >&2
exit 2

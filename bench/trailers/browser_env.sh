# Sourced by the scripts here, after they set root: bench_common.sh's temporary $work, in it a
# private runtime, cache and home for the browser engine, and a display (an Xvfb of ours on a free
# number when none is set, stopped at exit). The browser's probe runs on a private bus that starts
# no service the machine has installed: run it as "${private_bus[@]}" PROBE ARGS...
source "$root/bench/peers/desktop.sh"
bench_temporary_workspace trailers
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime XDG_CACHE_HOME=$work/cache HOME=$work QT_LOGGING_RULES="qt.webenginecontext.info=false"
start_display "$work"
private_bus=(dbus-run-session --config-file="$root/tests/support/private-bus.conf" --)

# Sourced by the scripts here, after they set root and scratch: a private runtime, cache and home
# for the browser engine inside scratch, and a display (own_display, an Xvfb of ours, when none
# is set; the caller stops it).
mkdir -m 700 "$scratch/runtime"
export XDG_RUNTIME_DIR=$scratch/runtime XDG_CACHE_HOME=$scratch/cache HOME=$scratch QT_LOGGING_RULES="qt.webenginecontext.info=false"
if [ -z "${DISPLAY:-}" ]; then
  own_display=:96
  "$root/tests/support/xvfb.sh" start "$own_display" >/dev/null
  export DISPLAY=$own_display
fi

# Sourced by the test scripts. wait_until SECONDS COMMAND [ARGS...] runs COMMAND every tenth of a
# second until it succeeds (returns 0) or SECONDS have passed (returns 1): a wait for a condition,
# bounded by time rather than by a count of tries, so a loaded machine only makes it slower.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

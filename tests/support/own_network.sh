#!/usr/bin/env bash
# own_network.sh COMMAND [ARGS...]: runs COMMAND in a network namespace of its own with only the
# loopback up, so that the program's built-in service address (127.0.0.1 and its fixed port) is
# this run's alone. The X display, our private buses and PulseAudio are reached through socket
# files, which a network namespace does not separate (abstract sockets it does). Where no namespace
# can be made (neither root nor user namespaces), prints "skipped: ..." and exits 77, which the
# test's SKIP_RETURN_CODE turns into a skip.
set -u
if [ "$(id -u)" -eq 0 ]; then
  unshare=(unshare --net)
else
  unshare=(unshare --user --map-root-user --net)
fi
if ! command -v ip >/dev/null || ! "${unshare[@]}" ip link set lo up 2>/dev/null; then
  echo "skipped: no network namespace of its own can be made here (${unshare[*]}), and the" \
    "program's built-in service address would be shared with every other run"
  exit 77
fi
exec "${unshare[@]}" -- sh -c 'ip link set lo up && exec "$@"' own_network.sh "$@"

#!/usr/bin/env bash
# A throwaway PostgreSQL cluster of Debian's postgresql package for the service's tests, listening
# only on a unix socket in FOLDER/cluster, with the superuser "awc" and trust authentication.
# As root the server runs as nobody, since postgres refuses to run as root.
#   postgres_cluster.sh start FOLDER | stop FOLDER
set -euo pipefail
action=${1:?usage: postgres_cluster.sh start|stop FOLDER}
dir=${2:?usage: postgres_cluster.sh start|stop FOLDER}/cluster
bin=/usr/lib/postgresql/15/bin
if [ ! -x "$bin/initdb" ]; then
  echo "postgres_cluster.sh: $bin/initdb is missing (Debian's postgresql package); the PostgreSQL tests skip"
  exit 0
fi
as_owner=()
[ "$(id -u)" -ne 0 ] || as_owner=(runuser -u nobody --)

stop() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null || true
  fi
}

case $action in
  start)
    stop
    rm -rf "$dir"
    mkdir -p "$dir"
    [ "$(id -u)" -ne 0 ] || chown nobody:nogroup "$dir"
    "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U awc -A trust -E UTF8 --no-sync >"$dir/initdb.log"
    "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir -c listen_addresses= -c max_connections=200" start >/dev/null
    echo "postgres_cluster.sh: cluster listening in $dir"
    ;;
  stop)
    stop
    rm -rf "$dir"
    ;;
  *)
    echo "usage: postgres_cluster.sh start|stop FOLDER" >&2
    exit 2
    ;;
esac

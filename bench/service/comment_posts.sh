#!/usr/bin/env bash
# comment_posts.sh AWC_SERVICE [SECONDS] [ROUNDS]: feedback posts per second that comment.php
# stores, each committed before it is answered, with SQLite and with PostgreSQL (a throwaway cluster
# of Debian's postgresql package), measured with wrk. The baseline is init.php on the same SQLite
# instance, which writes nothing: the ratios show what the commit costs. Backends take turns for
# ROUNDS rounds and the medians are compared.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
default_seconds=3 default_rounds=3
source "$here/service_common.sh"

bench_temporary_workspace comment
chmod 755 "$work"
cluster=$bench_repo/tests/service/postgres_cluster.sh
stop_cluster() { "$cluster" stop "$work" >/dev/null 2>&1; }
on_bench_exit stop_cluster

start_service "$work/sqlite" --database "$work/feedback.sqlite"
sqlite_port=$started_port
"$cluster" start "$work" >/dev/null
[ -S "$work/cluster/.s.PGSQL.5432" ] || { echo "comment_posts.sh: needs Debian's postgresql package" >&2; exit 1; }
start_service "$work/postgres" --database "postgresql:///postgres?host=$work/cluster&user=awc"
postgres_port=$started_port

comment_body="comment=$(printf 'a:4;k:4;name;s:5;guest;k:5;email;s:0;;k:7;comment;s:19;Benchmark feedback.;k:3;ver;s:5;1.102;' |
  od -An -tx1 | tr -d ' \n' | sed 's/../%&/g')"
post_script "$work/comment.lua" "$comment_body"
post_script "$work/init.lua" "ver=1%2E102"
script_url() { echo "http://127.0.0.1:$1/airwaveconsole/e/$2"; }

for ((round = 0; round < rounds; ++round)); do
  measure -s "$work/init.lua" "$(script_url "$sqlite_port" init.php)" >>"$work/init.figures"
  measure -s "$work/comment.lua" "$(script_url "$sqlite_port" comment.php)" >>"$work/sqlite.figures"
  measure -s "$work/comment.lua" "$(script_url "$postgres_port" comment.php)" >>"$work/postgres.figures"
done
stored_sqlite=$("$service_exe" --list --database "$work/feedback.sqlite" | tail -n +2 | wc -l)
stored_postgres=$("$service_exe" --list --database "postgresql:///postgres?host=$work/cluster&user=awc" | tail -n +2 | wc -l)

echo "wrk: $wrk_threads threads, $connections connections; medians of $rounds alternating rounds of ${seconds}s"
echo "stored: $stored_sqlite messages in SQLite, $stored_postgres in PostgreSQL"
report "init.php (no write)" "$work/init.figures"
report "comment.php, SQLite" "$work/sqlite.figures"
report "comment.php, PostgreSQL" "$work/postgres.figures"
ratio "SQLite posts / init.php" "$work/sqlite.figures" "$work/init.figures"
ratio "PostgreSQL posts / init.php" "$work/postgres.figures" "$work/init.figures"
ratio "PostgreSQL posts / SQLite posts" "$work/postgres.figures" "$work/sqlite.figures"

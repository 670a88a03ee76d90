#!/usr/bin/env bash
# init_vs_nginx.sh AWC_SERVICE [SECONDS] [ROUNDS]: POST init.php on awc-service against nginx
# answering the same POST with the same reply bytes from a static file, in the same run, measured
# with wrk. Both servers run on the same cores (SERVER_CORES, default 4 of them) with wrk on
# others, and each log every request to a file. The two take turns for ROUNDS rounds of SECONDS
# (default 5 x 10 s); per server it prints the medians of requests per second, p99 latency and CPU
# time per 1000 requests (user + system of all its processes, from /proc), then the ratios. A third
# contender is four service instances behind the same nginx as a proxy, on the same cores.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
default_seconds=10 default_rounds=5
server_cores=${SERVER_CORES:-0-3}
wrk_cores=${WRK_CORES:-4-7}
"$here/../peers/install.sh"
source "$here/service_common.sh"

bench_temporary_workspace service

core_count=$(taskset -c "$server_cores" nproc)

# The service, on a free port, logging every request to a file as it does in use. It serves one
# connection per worker thread, so it gets a thread per connection; the cores bound its budget.
service_port=$(free_port)
taskset -c "$server_cores" "$service_exe" --port "$service_port" --database "$work/feedback.sqlite" \
  --threads "$connections" --message "Welcome to AirwaveConsole" 2>"$work/service.log" &
service_pid=$!
pids+=($service_pid)
"$service_exe" --wait-ready --port "$service_port"
service_url=http://127.0.0.1:$service_port/airwaveconsole/e/init.php

# Four more instances for the proxy, sharing one SQLite file (init.php writes nothing).
upstreams="" instance_pids=()
for instance in 1 2 3 4; do
  port=$(free_port)
  taskset -c "$server_cores" "$service_exe" --port "$port" --database "$work/feedback.sqlite" \
    --threads "$connections" --message "Welcome to AirwaveConsole" 2>"$work/service-$instance.log" &
  pids+=($!) instance_pids+=($!)
  "$service_exe" --wait-ready --port "$port"
  upstreams+=" server 127.0.0.1:$port;"
done

# nginx with one worker per core, serving the service's own reply as a static file. A static file
# refuses POST with 405; the error page turns that into the file itself with status 200.
mkdir -p "$work/www"
curl -s --data 'ver=1%2E102' "$service_url" >"$work/www/init.php"
reply_bytes=$(stat -c %s "$work/www/init.php")
nginx_port=$(free_port)
proxy_port=$(free_port)
cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes $core_count;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log $work/nginx-access.log;
  client_body_temp_path $work; proxy_temp_path $work; fastcgi_temp_path $work;
  uwsgi_temp_path $work; scgi_temp_path $work;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    location = /init.php { error_page 405 =200 \$uri; }
  }
  upstream airwaveconsole { $upstreams keepalive 64; }
  server {
    listen 127.0.0.1:$proxy_port;
    location /airwaveconsole/e/ {
      proxy_pass http://airwaveconsole;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
    }
  }
}
CONF
taskset -c "$server_cores" nginx -c "$work/nginx.conf" -p "$work" &
nginx_pid=$!
pids+=($nginx_pid)
source "$here/../../tests/support/wait_until.sh"
wait_until 10 curl -s -o /dev/null "http://127.0.0.1:$nginx_port/" || { echo "nginx did not start" >&2; exit 1; }
nginx_url=http://127.0.0.1:$nginx_port/init.php
proxied_url=http://127.0.0.1:$proxy_port/airwaveconsole/e/init.php
cmp -s "$work/www/init.php" <(curl -s --data 'ver=1%2E102' "$nginx_url") ||
  { echo "nginx does not answer the POST with the reply" >&2; exit 1; }

post_script "$work/post.lua" "ver=1%2E102"

clock_ticks=$(getconf CLK_TCK)
# CPU ticks (user + system) of processes and all their children: nginx's workers count.
server_ticks() {
  local total=0 pid
  for pid in $1 $(for parent in $1; do pgrep -P "$parent" || true; done); do
    total=$((total + $(cut -d')' -f2 "/proc/$pid/stat" | awk '{print $12 + $13}')))
  done
  echo "$total"
}

# measure_with_cpu "SERVER_PIDS" URL: prints "<requests per second> <p99 ms> <CPU ms per 1000 requests>".
measure_with_cpu() {
  local server=$1 url=$2 before after
  before=$(server_ticks "$server")
  taskset -c "$wrk_cores" wrk -t"$wrk_threads" -c"$connections" -d"${seconds}s" --latency -s "$work/post.lua" \
    "$url" >"$work/wrk.out"
  after=$(server_ticks "$server")
  awk -v ticks=$((after - before)) -v hz="$clock_ticks" "$wrk_rules"'
    / requests in / { requests = $1 }
    /Non-2xx/ { print "wrk saw failed requests: " $0 > "/dev/stderr"; exit 1 }
    END { printf "%s %.3f %.2f\n", rps, p99, 1000 * 1000 * ticks / hz / requests }' "$work/wrk.out"
}

for ((round = 0; round < rounds; ++round)); do
  measure_with_cpu "$service_pid" "$service_url" | tee -a "$work/service.figures" | sed 's/^/service round: /'
  measure_with_cpu "$nginx_pid" "$nginx_url" | tee -a "$work/nginx.figures" | sed 's/^/nginx round:   /'
  measure_with_cpu "$nginx_pid ${instance_pids[*]}" "$proxied_url" | tee -a "$work/proxied.figures" |
    sed 's/^/4 behind nginx round: /'
done
column_median() { cut -d' ' -f"$2" "$work/$1.figures" | median; }

echo "reply: $reply_bytes bytes to POST init.php; servers on cores $server_cores ($core_count), wrk on" \
  "$wrk_cores with $wrk_threads threads and $connections connections; medians of $rounds alternating rounds of ${seconds}s"
printf '%-34s %12s %10s %18s\n' "" "requests/s" "p99 ms" "CPU ms/1000 req"
printf '%-34s %12.0f %10.3f %18.1f\n' "awc-service ($connections threads)" "$(column_median service 1)" \
  "$(column_median service 2)" "$(column_median service 3)"
printf '%-34s %12.0f %10.3f %18.1f\n' "4 instances behind nginx" "$(column_median proxied 1)" \
  "$(column_median proxied 2)" "$(column_median proxied 3)"
printf '%-34s %12.0f %10.3f %18.1f\n' "nginx ($core_count workers, static file)" "$(column_median nginx 1)" \
  "$(column_median nginx 2)" "$(column_median nginx 3)"
awk -v a="$(column_median service 1)" -v b="$(column_median nginx 1)" -v c="$(column_median service 2)" \
  -v d="$(column_median nginx 2)" -v e="$(column_median service 3)" -v f="$(column_median nginx 3)" 'BEGIN {
    printf "ratio service/nginx: throughput %.2f, p99 latency %.2f\n", a / b, c / d
    printf "ratio service/nginx: CPU per request %.2f (goal <= 2)\n", e / f }'
awk -v a="$(column_median proxied 1)" -v b="$(column_median nginx 1)" \
  'BEGIN { printf "ratio 4 behind nginx/nginx: throughput %.2f\n", a / b }'

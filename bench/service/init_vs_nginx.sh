#!/usr/bin/env bash
# init_vs_nginx.sh AWC_SERVICE [SECONDS] [ROUNDS]: requests per second and p99 latency of POST
# init.php on one awc-service and on four behind an nginx proxy, measured with wrk, against nginx
# serving a static file of the same size in the same run. They take turns for ROUNDS rounds, and the
# medians are compared, so that load from elsewhere on the machine falls on all of them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
service_exe=$1
seconds=${2:-3}
rounds=${3:-5}
connections=${CONNECTIONS:-32}
wrk_threads=${WRK_THREADS:-4}

source "$here/bench_common.sh"

work=$(mktemp -d /tmp/awc-bench-service.XXXXXX)
cleanup() {
  stop_all
  rm -rf "$work"
}
trap cleanup EXIT

# The services on free ports, logging every request to a file as they do in use; the first is
# measured alone, all four (sharing one SQLite file: init.php writes nothing) behind the proxy.
start_service "$work/service" --database "$work/feedback.sqlite"
service_port=$started_port
upstreams="server 127.0.0.1:$service_port;"
for instance in 2 3 4; do
  start_service "$work/service-$instance" --database "$work/feedback.sqlite"
  upstreams+=" server 127.0.0.1:$started_port;"
done
url=http://127.0.0.1:$service_port/airwaveconsole/e/init.php
reply_bytes=$(curl -s --data 'ver=1%2E102' "$url" | wc -c)

# nginx with a static file of the reply's size, access log on like the service's log, and a proxy
# in front of the four instances.
nginx_port=$(free_port)
proxy_port=$(free_port)
mkdir -p "$work/www"
head -c "$reply_bytes" /dev/urandom >"$work/www/reply.bin"
cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes 4;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log $work/nginx-access.log;
  client_body_temp_path $work; proxy_temp_path $work; fastcgi_temp_path $work;
  uwsgi_temp_path $work; scgi_temp_path $work;
  server { listen 127.0.0.1:$nginx_port; root $work/www; }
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
nginx -c "$work/nginx.conf" -p "$work" &
pids+=($!)
"$service_exe" --wait-ready --port "$nginx_port"

post_script "$work/post.lua" "ver=1%2E102"

for ((round = 0; round < rounds; ++round)); do
  measure -s "$work/post.lua" "$url" >>"$work/service.figures"
  measure -s "$work/post.lua" "http://127.0.0.1:$proxy_port/airwaveconsole/e/init.php" >>"$work/proxied.figures"
  measure "http://127.0.0.1:$nginx_port/reply.bin" >>"$work/nginx.figures"
done
proxied_rps=$(cut -d' ' -f1 "$work/proxied.figures" | median)
proxied_p99=$(cut -d' ' -f2 "$work/proxied.figures" | median)
service_rps=$(cut -d' ' -f1 "$work/service.figures" | median)
service_p99=$(cut -d' ' -f2 "$work/service.figures" | median)
nginx_rps=$(cut -d' ' -f1 "$work/nginx.figures" | median)
nginx_p99=$(cut -d' ' -f2 "$work/nginx.figures" | median)

echo "reply size: $reply_bytes bytes; wrk: $wrk_threads threads, $connections connections;" \
  "medians of $rounds alternating rounds of ${seconds}s"
printf '%-28s %12s %12s\n' "" "requests/s" "p99 ms"
printf '%-28s %12.0f %12.3f\n' "awc-service POST init.php" "$service_rps" "$service_p99"
printf '%-28s %12.0f %12.3f\n' "4 instances behind nginx" "$proxied_rps" "$proxied_p99"
printf '%-28s %12.0f %12.3f\n' "nginx GET static file" "$nginx_rps" "$nginx_p99"
awk -v a="$service_rps" -v b="$nginx_rps" -v c="$service_p99" -v d="$nginx_p99" \
  'BEGIN { printf "ratio service/nginx: throughput %.2f, p99 latency %.2f\n", a / b, c / d }'
awk -v a="$proxied_rps" -v b="$nginx_rps" -v c="$proxied_p99" -v d="$nginx_p99" \
  'BEGIN { printf "ratio 4 behind nginx/nginx: throughput %.2f, p99 latency %.2f\n", a / b, c / d }'

#!/usr/bin/env bash
# init_vs_nginx.sh AWC_SERVICE [SECONDS] [ROUNDS]: requests per second and p99 latency of POST
# init.php on one awc-service and on four behind an nginx proxy, measured with wrk, against nginx
# serving a static file of the same size in the same run. They take turns for ROUNDS rounds, and the
# medians are compared, so that load from elsewhere on the machine falls on all of them.
set -euo pipefail
service_exe=$1
seconds=${2:-3}
rounds=${3:-5}
connections=${CONNECTIONS:-32}
wrk_threads=${WRK_THREADS:-4}

work=$(mktemp -d /tmp/awc-bench-service.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# The service, on a free port, logging every request to a file as it does in use.
service_port=$(free_port)
"$service_exe" --port "$service_port" --database "$work/feedback.sqlite" --threads "$connections" \
  --message "Welcome to AirwaveConsole" 2>"$work/service.log" &
pids+=($!)
"$service_exe" --wait-ready --port "$service_port"
url=http://127.0.0.1:$service_port/airwaveconsole/e/init.php
reply_bytes=$(curl -s --data 'ver=1%2E102' "$url" | wc -c)

# Three more instances for the proxied figures, sharing one SQLite file (init.php writes nothing).
upstreams=""
for instance in 2 3 4; do
  port=$(free_port)
  "$service_exe" --port "$port" --database "$work/feedback.sqlite" --threads "$connections" \
    --message "Welcome to AirwaveConsole" 2>"$work/service-$instance.log" &
  pids+=($!)
  "$service_exe" --wait-ready --port "$port"
  upstreams+="server 127.0.0.1:$port; "
done
upstreams+="server 127.0.0.1:$service_port;"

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

cat >"$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = "ver=1%2E102"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
LUA

# Prints "<requests per second> <p99 in ms>" from wrk's report.
measure() {
  wrk -t"$wrk_threads" -c"$connections" -d"${seconds}s" --latency "$@" | awk '
    /Requests\/sec:/ { rps = $2 }
    $1 == "99%" { v = $2; if (v ~ /us$/) { sub(/us$/, "", v); v /= 1000 } else if (v ~ /ms$/) { sub(/ms$/, "", v) }
                  else if (v ~ /s$/) { sub(/s$/, "", v); v *= 1000 } p99 = v }
    END { printf "%s %.3f\n", rps, p99 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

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

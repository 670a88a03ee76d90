# Shared by the service benchmarks (sourced): their arguments, starting services, wrk runs and
# their medians, with bench_common.sh's work folder, processes and ports. Every bench takes
# AWC_SERVICE [SECONDS] [ROUNDS], the defaults set by the caller in default_seconds and
# default_rounds, and CONNECTIONS and WRK_THREADS from the environment.
source "$(dirname "${BASH_SOURCE[0]}")/../bench_common.sh"
service_exe=$1
seconds=${2:-$default_seconds}
rounds=${3:-$default_rounds}
connections=${CONNECTIONS:-16}
wrk_threads=${WRK_THREADS:-4}

# start_service LOG_PREFIX ARGS...: an awc-service on a free port, logging as it does in use; sets
# started_port once it answers.
start_service() {
  local prefix=$1
  shift
  started_port=$(free_port)
  "$service_exe" --port "$started_port" --threads "$connections" --message "Welcome to AirwaveConsole" "$@" \
    >/dev/null 2>"$prefix.log" &
  pids+=($!)
  "$service_exe" --wait-ready --port "$started_port"
}

# post_script FILE BODY: a wrk script that POSTs BODY as a form.
post_script() {
  cat >"$1" <<LUA
wrk.method = "POST"
wrk.body = "$2"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
LUA
}

# The awk rules that read wrk's report: requests per second into rps, the p99 latency into p99 (ms).
wrk_rules='
    /Requests\/sec:/ { rps = $2 }
    $1 == "99%" { v = $2; if (v ~ /us$/) { sub(/us$/, "", v); v /= 1000 } else if (v ~ /ms$/) { sub(/ms$/, "", v) }
                  else if (v ~ /s$/) { sub(/s$/, "", v); v *= 1000 } p99 = v }'

# Prints "<requests per second> <p99 in ms>" from wrk's report.
measure() {
  wrk -t"$wrk_threads" -c"$connections" -d"${seconds}s" --latency "$@" |
    awk "$wrk_rules"' END { printf "%s %.3f\n", rps, p99 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# report LABEL FIGURES: the medians of one series.
report() {
  printf '%-34s %10.0f requests/s %10.3f ms p99\n' "$1" "$(cut -d' ' -f1 "$2" | median)" \
    "$(cut -d' ' -f2 "$2" | median)"
}

# ratio LABEL FIGURES BASELINE: throughput of one series against another of the same run.
ratio() {
  awk -v a="$(cut -d' ' -f1 "$2" | median)" -v b="$(cut -d' ' -f1 "$3" | median)" -v l="$1" \
    'BEGIN { printf "ratio %-32s %.2f\n", l ":", a / b }'
}

#!/usr/bin/env bash
# Runs each libFuzzer target of a build made with -DAWC_FUZZ=ON for FUZZ_SECONDS (default 60),
# starting from its seed corpus. New inputs go to a corpus folder inside the build, so the seeds in
# the source tree stay as they are; a finding is written there as crash-* and fails the run.
#   tools/fuzz.sh <build dir>
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:?usage: tools/fuzz.sh <build dir>}
seconds=${FUZZ_SECONDS:-60}
seeds=tests/fuzz/corpus
status=0
for seed_dir in "$seeds"/*/; do
  name=$(basename "$seed_dir")
  fuzzer=$build_dir/tests/fuzz/fuzz_$name
  if [ ! -x "$fuzzer" ]; then
    echo "fuzz.sh: $fuzzer not built (configure with -DAWC_FUZZ=ON)" >&2
    exit 1
  fi
  work=$build_dir/fuzz-work/$name
  mkdir -p "$work/corpus" "$work/findings"
  echo "== fuzz_$name for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/findings/" -print_final_stats=1 "$work/corpus" "$seed_dir" \
      >"$work/log.txt" 2>&1; then
    echo "fuzz_$name: finding, see $work/log.txt and $work/findings/" >&2
    tail -n 30 "$work/log.txt" >&2
    status=1
  else
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$work/log.txt" || true
  fi
done
exit $status

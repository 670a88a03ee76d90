#!/usr/bin/env bash
# Runs every test: set-up and build, the whole suite, then the libraries below the windows once
# more under AddressSanitizer + UndefinedBehaviorSanitizer, the threaded layers under
# ThreadSanitizer, then each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
tools/desktop-check.sh build  # the package and the program as installed

# The suites of the libraries below the windows (core, data, platform layers, catalogs and tool,
# radio engine, service) and the fuzz targets' replays, all labelled below_windows, built by clang
# with the sanitizers. The target awc_below_windows builds just what they run.
BUILD_DIR=build-asan BUILD_TYPE=Debug BUILD_TARGETS=awc_below_windows tools/setup.sh \
  -DAWC_SANITIZE=ON -DAWC_BUILD_BENCH=OFF -DAWC_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" --timeout 600 -L '^below_windows$'

# The suites of the layers whose threads hand work to each other (audio, window messages, HTTP,
# the service), labelled threads, under ThreadSanitizer; the target awc_threads builds just those.
BUILD_DIR=build-tsan BUILD_TYPE=Debug BUILD_TARGETS=awc_threads tools/setup.sh \
  -DAWC_TSAN=ON -DAWC_BUILD_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" --timeout 600 -L '^threads$'

if [ -x tools/fuzz.sh ]; then
  FUZZ_SECONDS=${FUZZ_SECONDS:-20} tools/fuzz.sh build-asan
fi
tools/test-windows.sh
echo "all tests passed"

#!/usr/bin/env bash
# Runs every test: set-up and build, the whole suite, then the libraries below the windows once
# more under AddressSanitizer + UndefinedBehaviorSanitizer, then each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600

BUILD_DIR=build-asan BUILD_TYPE=Debug tools/setup.sh -DAWC_CORE_ONLY=ON -DAWC_SANITIZE=ON \
  -DAWC_BUILD_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DAWC_FUZZ=ON
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

if [ -x tools/fuzz.sh ]; then
  FUZZ_SECONDS=${FUZZ_SECONDS:-20} tools/fuzz.sh build-asan
fi
echo "all tests passed"

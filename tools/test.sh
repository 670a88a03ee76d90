#!/usr/bin/env bash
# Runs every test: set-up and build, the whole suite, then the libraries below the windows once
# more under AddressSanitizer + UndefinedBehaviorSanitizer, then each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
tools/desktop-check.sh build  # the package and the program as installed

# The suites of the libraries below the windows (core, data, platform layers, catalogs and tool,
# radio engine, service, station logos), built by clang with the sanitizers.
below_windows=(core_tests data_tests platform_resources_test platform_dialogs_test platform_messages_test
  platform_modules_test awc_catalogs_builtin_test awc_tools_catalog_test awc_tools_probe_test
  audio_unit_tests audio_fault_tests audio_exit_helper audio_icecast_tests audio_reconnect_tests
  service_test service_process_test servicecheck_test
  fuzz_read_text fuzz_unserialize fuzz_unpack
  fuzz_icy_demuxer fuzz_response_headers fuzz_stream_title fuzz_form_fields fuzz_request_frame
  fuzz_service_config fuzz_catalog_sources station_logos_test fuzz_image_header)
BUILD_DIR=build-asan BUILD_TYPE=Debug BUILD_TARGETS="${below_windows[*]}" tools/setup.sh \
  -DAWC_SANITIZE=ON -DAWC_BUILD_BENCH=OFF -DAWC_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# fuzz_replay_*: each fuzz target once over its seeds.
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" --timeout 600 \
  -R "^($(IFS='|'; echo "${below_windows[*]}")|fuzz_replay_.+)\$"

if [ -x tools/fuzz.sh ]; then
  FUZZ_SECONDS=${FUZZ_SECONDS:-20} tools/fuzz.sh build-asan
fi
tools/test-windows.sh
echo "all tests passed"

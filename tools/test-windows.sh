#!/usr/bin/env bash
# Cross-builds for 64-bit Windows the libraries below the windows that need nothing beyond zlib
# (core, data without its HTTP client, the catalog generator and checker, the built-in catalogs)
# with Debian's mingw-w64, and runs their suites under Wine. GoogleTest is built for Windows from
# Debian's googletest sources. Everything lives in build-windows/ (WINDOWS_BUILD_DIR), the Wine
# prefix included; a clean machine spends about a minute on the first run.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== Windows build (mingw-w64, x86_64): the suites below the windows, run under Wine =="
root=$PWD/${WINDOWS_BUILD_DIR:-build-windows}
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
gtest=$root/googletest
build=$root/awc

cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest/install" -DCMAKE_INSTALL_MESSAGE=NEVER >/dev/null
cmake --build "$gtest/build"
cmake --install "$gtest/build"

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAWC_ZLIB_ONLY=ON -DAWC_BUILD_BENCH=OFF -DGTest_DIR="$gtest/install/lib/cmake/GTest"

# The Wine settings the toolchain gives the build steps and the tests.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
wine=$(cache_value AWC_WINE64)
if [ -z "$wine" ] || [ ! -x "$wine" ]; then
  echo "wine64 not found: install Debian's wine64 package" >&2
  exit 1
fi
IFS=';' read -r -a wine_environment <<< "$(cache_value AWC_WINE_ENVIRONMENT)"
export "${wine_environment[@]}"
# None of these programs opens a window, so Wine is kept off any X display the caller has.
unset DISPLAY WAYLAND_DISPLAY

# Wine's server and services are started here, once for the whole run and apart from the build
# and the tests: started by their first program instead, they would outlive it holding its output
# open, and ninja and ctest would wait for them. A server left by an earlier program of this
# prefix ends within seconds.
wineserver=$(dirname "$wine")/wineserver
[ -f "$WINEPREFIX/system.reg" ] || echo "creating the Wine prefix $WINEPREFIX"
mkdir -p "$WINEPREFIX"
"$wineserver" -w
"$wineserver" -p </dev/null >/dev/null 2>&1
trap '"$wineserver" -k 2>/dev/null || true' EXIT
if ! timeout 600 "$wine" wineboot --init </dev/null >"$build/wineboot.log" 2>&1; then
  cat "$build/wineboot.log" >&2
  exit 1
fi

cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
echo "Windows build: all suites passed under Wine"

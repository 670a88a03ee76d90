# Build settings: the one place where the program's fixed addresses and the payload key live.

set(AWC_KEY_PHRASE "Tw7!qLm2#Rx9@vKe" CACHE STRING
    "16-byte key phrase that scrambles packed catalogs and service replies")
string(LENGTH "${AWC_KEY_PHRASE}" _awc_key_length)
if(NOT _awc_key_length EQUAL 16)
  message(FATAL_ERROR "AWC_KEY_PHRASE must be exactly 16 bytes, got ${_awc_key_length}")
endif()

set(AWC_SERVICE_HOST "127.0.0.1" CACHE STRING "Host of the bundled service")
set(AWC_SERVICE_PORT "8642" CACHE STRING "Port of the bundled service")
set(AWC_SERVICE_URL "http://${AWC_SERVICE_HOST}:${AWC_SERVICE_PORT}/airwaveconsole/e/" CACHE STRING
    "Base address of the maker's service scripts (ends in /); a distribution build sets the https host")
# The bundled service of an installed copy and of tools/run.sh is reached over a Unix socket at
# this path under the user's runtime folder ($XDG_RUNTIME_DIR), which no other user can reach or
# listen on; the address above keeps its form and names the scripts. A build whose service is
# elsewhere (AWC_SERVICE_URL another host) talks TCP to it; so does one with this empty.
set(AWC_SERVICE_SOCKET "airwaveconsole/service.sock" CACHE STRING
    "Socket of the bundled service under $XDG_RUNTIME_DIR; empty: TCP on AWC_SERVICE_HOST:AWC_SERVICE_PORT")
if(AWC_SERVICE_URL STREQUAL "http://${AWC_SERVICE_HOST}:${AWC_SERVICE_PORT}/airwaveconsole/e/"
   AND AWC_SERVICE_HOST STREQUAL "127.0.0.1")
  set(AWC_BUNDLED_SERVICE 1)
  set(AWC_BUNDLED_SOCKET "${AWC_SERVICE_SOCKET}")
else()
  set(AWC_BUNDLED_SERVICE 0)
  set(AWC_BUNDLED_SOCKET "")
endif()
set(AWC_DEV_SERVICE_URL "http://127.0.0.1:8080/airwaveconsole/e/" CACHE STRING
    "Base address of the local development web server's scripts (ends in /)")
set(AWC_SITE_URL "https://airwaveconsole.example.org/" CACHE STRING "The maker's web site")
# Reverse domain of the maker's site: the desktop entry, icon and metadata are named after it.
set(AWC_APP_ID "org.example.airwaveconsole")

option(AWC_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(AWC_TSAN "Build with ThreadSanitizer (the suites of the threaded layers, label threads)" OFF)
if(AWC_TSAN AND AWC_SANITIZE)
  message(FATAL_ERROR "AWC_TSAN and AWC_SANITIZE need builds of their own: the sanitizers cannot be combined")
endif()
option(AWC_CORE_ONLY "Build only the libraries below the windows and their tests" OFF)
option(AWC_ZLIB_ONLY "Build only the libraries below the windows that need nothing beyond zlib, and their
tests: no HTTP client, audio layer or catalog probe (the Windows cross build)" OFF)
if(AWC_ZLIB_ONLY)
  set(AWC_CORE_ONLY ON)
endif()
option(AWC_BUILD_TESTS "Build the suites in tests/" ON)
option(AWC_BUILD_BENCH "Build the benchmarks in bench/" ON)
option(AWC_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

configure_file(${CMAKE_CURRENT_LIST_DIR}/awc_build_config.h.in
               ${CMAKE_BINARY_DIR}/generated/awc_build_config.h @ONLY)
add_library(awc_build_config INTERFACE)
target_include_directories(awc_build_config INTERFACE ${CMAKE_BINARY_DIR}/generated)

if(AWC_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(AWC_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

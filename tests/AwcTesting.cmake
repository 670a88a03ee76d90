set(AWC_FIXTURES_DIR ${PROJECT_SOURCE_DIR}/tests/fixtures)
# Command prefixes that give a test what it must not share with other runs on the machine: an X
# display and session bus of its own, or a network of its own (exit code 77 where none can be made).
set(AWC_GUI_SESSION ${PROJECT_SOURCE_DIR}/tests/support/gui_session.sh)
set(AWC_WAYLAND_SESSION ${PROJECT_SOURCE_DIR}/tests/support/wayland_session.sh)
set(AWC_OWN_NETWORK ${PROJECT_SOURCE_DIR}/tests/support/own_network.sh)
set(AWC_A11Y_SESSION ${PROJECT_SOURCE_DIR}/tests/support/a11y_session.sh)
set(AWC_FAULT_NETWORK ${PROJECT_SOURCE_DIR}/tests/support/fault_network.sh)
# Builds what the tests labelled below_windows run, and only that (tools/test.sh's sanitizer build).
add_custom_target(awc_below_windows)
# Likewise for the tests labelled threads (tools/test.sh's ThreadSanitizer build).
add_custom_target(awc_threads)
# ThreadSanitizer's suppressions: hand-offs inside libraries built without it.
set(AWC_TSAN_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/tests/tsan.supp)

# awc_add_gtest(<name> SOURCES <files...> LIBS <targets...> [GUI] [ACCESSIBILITY] [WAYLAND] [OWN_NETWORK]
#               [FAULT_NETWORK] [BELOW_WINDOWS] [THREADS] [WRAPPER <script>] [TIMEOUT <s>] [LABELS <l...>])
# GUI suites run on a display and a bus of their own, with a private runtime and cache folder;
# ACCESSIBILITY suites (GUI ones) have an accessibility bus and registry of their own on them too.
# WAYLAND suites likewise in a Wayland session of their own (a headless weston, no X server),
# skipped where weston cannot start.
# OWN_NETWORK suites run in a network namespace of their own, for the program's built-in service
# address, and are skipped where none can be made. FAULT_NETWORK suites (label network_faults) run
# on the player's side of a test network with a server host and a link that misbehaves on demand
# (fault_network.sh), skipped likewise. BELOW_WINDOWS suites (label below_windows) test
# the libraries below the windows, which tools/test.sh builds and runs again under the sanitizers.
# THREADS suites (label threads) test the layers whose threads hand work to each other (audio,
# window messages, HTTP, service), which tools/test.sh runs once more under ThreadSanitizer.
# A WRAPPER script runs the suite (its command after it) in what it sets up, and exits 77 to skip.
function(awc_add_gtest name)
  cmake_parse_arguments(T "GUI;ACCESSIBILITY;WAYLAND;OWN_NETWORK;FAULT_NETWORK;BELOW_WINDOWS;THREADS" "TIMEOUT;WRAPPER" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE AWC_FIXTURES_DIR="${AWC_FIXTURES_DIR}"
                                             AWC_BINARY_DIR="${PROJECT_BINARY_DIR}"
                                             AWC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  awc_warnings(${name})
  # A bare target name gets its path, and the cross build's emulator, only as the first word.
  set(command ${name})
  if(T_GUI OR T_WAYLAND OR T_OWN_NETWORK OR T_FAULT_NETWORK OR T_WRAPPER)
    set(command $<TARGET_FILE:${name}>)
  endif()
  if(T_WRAPPER)
    list(PREPEND command ${T_WRAPPER})
  endif()
  if(T_ACCESSIBILITY)
    list(PREPEND command ${AWC_A11Y_SESSION})
  endif()
  if(T_GUI)
    list(PREPEND command ${AWC_GUI_SESSION})
  elseif(T_WAYLAND)
    list(PREPEND command ${AWC_WAYLAND_SESSION})
  endif()
  if(T_OWN_NETWORK)
    list(PREPEND command ${AWC_OWN_NETWORK})
  endif()
  if(T_FAULT_NETWORK)
    list(PREPEND command ${AWC_FAULT_NETWORK} run ${PROJECT_BINARY_DIR}/test-runtime/${name}/network)
    list(APPEND T_LABELS network_faults)
  endif()
  add_test(NAME ${name} COMMAND ${command})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env "ASAN_OPTIONS=detect_leaks=1" "UBSAN_OPTIONS=print_stacktrace=1"
      "TSAN_OPTIONS=suppressions=${AWC_TSAN_SUPPRESSIONS}:second_deadlock_stack=1")
  if(T_GUI OR T_WAYLAND)
    set(runtime ${PROJECT_BINARY_DIR}/test-runtime/${name})
    file(MAKE_DIRECTORY ${runtime}/xdg-runtime ${runtime}/cache)
    file(CHMOD ${runtime}/xdg-runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    list(APPEND env "XDG_RUNTIME_DIR=${runtime}/xdg-runtime" "XDG_CACHE_HOME=${runtime}/cache"
         "HOME=${runtime}" "SDL_AUDIODRIVER=dummy")
  endif()
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=xcb")
  elseif(T_WAYLAND)
    list(APPEND env "QT_QPA_PLATFORM=wayland")
  endif()
  if(T_WAYLAND OR T_OWN_NETWORK OR T_FAULT_NETWORK OR T_WRAPPER)
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
  if(T_BELOW_WINDOWS)
    list(APPEND T_LABELS below_windows)
    add_dependencies(awc_below_windows ${name})
  endif()
  if(T_THREADS)
    list(APPEND T_LABELS threads)
    add_dependencies(awc_threads ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  # The fault suites measure gaps in what plays: they take four of ctest's slots, so that a busy
  # run leaves them the cores that real playing has.
  if(T_FAULT_NETWORK)
    set_tests_properties(${name} PROPERTIES PROCESSORS 4)
  endif()
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

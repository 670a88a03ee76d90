# Debian's hardening flags, as dpkg-buildflags gives them with every hardening feature on (stack
# protector, _FORTIFY_SOURCE, format checks, RELRO and BIND_NOW), and position-independent
# executables, for every native build; the Debian package is made from such a build. The
# optimization and debug flags stay the build type's. _FORTIFY_SOURCE needs optimization, so a
# Debug build goes without it; the sanitizer build goes without all of them.
option(AWC_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)
find_program(AWC_DPKG_BUILDFLAGS dpkg-buildflags)
if(AWC_HARDENING AND AWC_DPKG_BUILDFLAGS AND NOT AWC_SANITIZE AND NOT WIN32)
  set(ENV{DEB_BUILD_MAINT_OPTIONS} "hardening=+all")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${AWC_DPKG_BUILDFLAGS} --get ${kind} OUTPUT_VARIABLE flags
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O[0-9sgz]?|g[0-9]?|ffile-prefix-map=.*)$")
    set(awc_hardening_${kind} ${flags})
  endforeach()
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${awc_hardening_CPPFLAGS}>" ${awc_hardening_CXXFLAGS})
  add_link_options(${awc_hardening_LDFLAGS})
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
endif()

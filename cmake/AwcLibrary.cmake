# awc_add_library(<name> <STATIC|OBJECT|MODULE> <sources...>): one of the project's own libraries,
# with the warnings of awc_warnings() and the project's folder as the root of its includes. The
# root is public, for the units that link the library, except for a module, which nothing links.
function(awc_add_library name kind)
  add_library(${name} ${kind} ${ARGN})
  if(kind STREQUAL "MODULE")
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  else()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  endif()
  awc_warnings(${name})
endfunction()

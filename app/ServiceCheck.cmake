# awc_servicecheck: the start-up check with the service (ServiceCheckUnit). Included by app/ and,
# when app/ does not include it, by its tests.
if(TARGET awc_servicecheck OR NOT TARGET awc_data)
  return()
endif()
awc_add_library(awc_servicecheck STATIC ${CMAKE_CURRENT_LIST_DIR}/ServiceCheckUnit.cpp)
target_link_libraries(awc_servicecheck PUBLIC awc_settings awc_data awc_platform_dialogs
                                       PRIVATE awc_build_config)

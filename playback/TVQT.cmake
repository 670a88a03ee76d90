# The trailer player page driver, over the browser control.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core)
awc_add_library(awc_playback_trailers STATIC ${CMAKE_CURRENT_LIST_DIR}/TVQTUnit.cpp)
target_link_libraries(awc_playback_trailers PUBLIC awc_platform_browser Qt6::Core)

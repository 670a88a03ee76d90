# The trailer player page driver, over the browser control.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core)
add_library(awc_playback_trailers STATIC ${CMAKE_CURRENT_LIST_DIR}/TVQTUnit.cpp)
target_include_directories(awc_playback_trailers PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(awc_playback_trailers PUBLIC awc_platform_browser Qt6::Core)
awc_warnings(awc_playback_trailers)

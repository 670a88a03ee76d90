# TV playback: TVMediaPlayer over the media player control, and the old-version dialog.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)

awc_add_library(awc_playback_tv STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TVMediaPlayerUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TVMediaPlayerUnit.h
  ${CMAKE_CURRENT_LIST_DIR}/MediaPlayerOldVersionDialogFormUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaPlayerOldVersionDialogFormUnit.h)
set_target_properties(awc_playback_tv PROPERTIES AUTOMOC ON)
target_link_libraries(awc_playback_tv PUBLIC awc_platform_mediaplayer awc_core Qt6::Widgets
                                      PRIVATE awc_platform_skin awc_platform_links)

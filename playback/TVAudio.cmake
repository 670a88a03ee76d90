# The radio stream engine over the streaming audio library; it reports to the window through
# platform messages and ends the program through the platform dialogs.
awc_add_library(awc_playback_audio STATIC ${CMAKE_CURRENT_LIST_DIR}/TVAudioUnit.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/StreamTitle.cpp)
target_link_libraries(awc_playback_audio PUBLIC awc_platform_messages awc_platform_dialogs
                                         PRIVATE awc_platform_audio)

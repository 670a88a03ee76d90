# The program on the desktop's session bus: one running copy, MPRIS 2, song notifications.
find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)

awc_add_library(awc_app_desktop STATIC
  DesktopSession.cpp DesktopSession.h
  MprisAdaptors.cpp MprisAdaptors.h
  SongNotifier.cpp SongNotifier.h)
set_target_properties(awc_app_desktop PROPERTIES AUTOMOC ON)
target_link_libraries(awc_app_desktop PUBLIC awc_app_window awc_station_logos Qt6::DBus
                      PRIVATE awc_build_config)

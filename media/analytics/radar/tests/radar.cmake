# The radar's configuration data and geometry, against a scripted device carrier.
pp_test(RadarDataTest
  SOURCES tests/CRadarDataManagerTest.cpp tests/RadarGeometryTest.cpp
  LIBS media_radar platform)

# The map picture in a window of the display, and the mouse locate, over the window library stand-in.
pp_test(RadarMapTest
  SOURCES tests/CRadarMapCalibrationTest.cpp
  LIBS media_radar media_players ${CMAKE_DL_LIBS}
  LABELS players)
if(TARGET Panekit)
  add_dependencies(RadarMapTest Panekit)
endif()

# The radar's place and direction on its map, against display and player fakes.
pp_test(RadarCoordinateTest
  SOURCES tests/CRadarCoordinateCtrlTest.cpp
  LIBS media_radar platform)

# The radar's live targets and guard lines, against display and player fakes and a scripted device.
pp_test(RadarLiveTest
  SOURCES tests/CRadarLiveCtrlTest.cpp
  LIBS media_radar platform)

# The radar's alarm and shield areas as rule shapes, against a recording shape factory.
pp_test(RadarGarrisonTest
  SOURCES tests/CRadarGarrisonAreasConfigTest.cpp
  LIBS media_radar platform)

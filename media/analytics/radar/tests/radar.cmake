# The radar's configuration data and geometry, against a scripted device carrier.
pp_test(RadarDataTest
  SOURCES tests/CRadarDataManagerTest.cpp tests/RadarGeometryTest.cpp
  LIBS media_radar platform)

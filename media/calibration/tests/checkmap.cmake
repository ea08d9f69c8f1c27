# The ground-calibration check map over a scripted device, a fake play library and a temporary
# snapshot folder. Paths are relative to media/calibration.
pp_test(CalibrateCheckMapTest
  SOURCES tests/CCalibrateCheckMapCtrlTest.cpp
  LIBS media_calibration ${CMAKE_DL_LIBS}
  LABELS calibration)

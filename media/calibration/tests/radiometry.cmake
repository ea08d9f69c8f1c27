# The thermal radiometry capture over a scripted device, the real file system and a task queue
# that stands for the component thread. Paths are relative to media/calibration.
pp_test(RadiometryCaptureTest
  SOURCES tests/CBinocularHeatmapOPTest.cpp
  LIBS media_calibration ${CMAKE_DL_LIBS}
  LABELS calibration)

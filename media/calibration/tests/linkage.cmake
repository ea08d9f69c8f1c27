# Linkage calibration through a scripted master-slave library and scripted decoded frames. Paths
# are relative to media/calibration.
pp_test(LinkageCalibrationTest
  SOURCES tests/LinkageCalibrationTest.cpp
  LIBS media_calibration ${CMAKE_DL_LIBS}
  LABELS calibration)

# The GPS-to-camera calibration over the calibration fakes, a fake play library, a task queue that
# stands for the component thread and a temporary snapshot folder. Paths are relative to
# media/calibration.
pp_test(GpsCalibrationTest
  SOURCES tests/CGPSvCameraCalibrationTest.cpp
  LIBS media_calibration ${CMAKE_DL_LIBS}
  LABELS calibration)

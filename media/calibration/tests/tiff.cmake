# The map calibration over the calibration fakes and an in-test map parser (the system has none).
# Paths are relative to media/calibration.
pp_test(MapCalibrationTest
  SOURCES tests/CTIFFCalibrateCtrlTest.cpp
  LIBS media_calibration ${CMAKE_DL_LIBS}
  LABELS calibration)

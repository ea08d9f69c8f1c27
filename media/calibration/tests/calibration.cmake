# The calibration point editor, the calibrations and locate tools built on it, the focus tools and
# the resolution override, over fakes of the display, the players and the device logins. Paths are
# relative to media/calibration.
pp_test(CalibrationTest
  SOURCES tests/CManualCalibrationDataTest.cpp tests/CManualCalibrationCtrlTest.cpp
    tests/LocateAndDistanceTest.cpp tests/FocusToolsTest.cpp tests/ResolutionFraudTest.cpp
  LIBS media_calibration reelcast_api ${CMAKE_DL_LIBS}
  LABELS calibration)
foreach(dependency Panekit Reelcast)
  if(TARGET ${dependency})
    add_dependencies(CalibrationTest ${dependency})
  endif()
endforeach()

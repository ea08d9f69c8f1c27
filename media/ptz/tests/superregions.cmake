# Super regions and their page control, over small fakes of the display and players and the window
# library stand-in (loaded by module name from the install folder).
pp_test(SuperRegionTest
  SOURCES tests/CSuperRegionOPCtrlTest.cpp
  LIBS media_ptz panekit_api platform ${CMAKE_DL_LIBS})
if(TARGET Panekit)
  add_dependencies(SuperRegionTest Panekit)
endif()
# The stereo calibration check over the same fakes and the window library stand-in.
pp_test(SteroCalibrationTest
  SOURCES tests/CSteroCalbrationCtrlTest.cpp
  LIBS media_ptz panekit_api platform ${CMAKE_DL_LIBS})
if(TARGET Panekit)
  add_dependencies(SteroCalibrationTest Panekit)
endif()

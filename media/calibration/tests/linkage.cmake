# Linkage calibration through a scripted master-slave library and scripted decoded frames. Paths
# are relative to media/calibration.
pp_test(LinkageCalibrationTest
  SOURCES tests/LinkageCalibrationTest.cpp
  LIBS media_calibration ${CMAKE_DL_LIBS}
  LABELS calibration)
# One case resolves the built master-slave library from the install folder; its folder joins the
# build after this one, so the dependency is added once all folders are in.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL cmake_language EVAL CODE
  "if(TARGET Lockstep)\n  add_dependencies(LinkageCalibrationTest Lockstep)\nendif()")

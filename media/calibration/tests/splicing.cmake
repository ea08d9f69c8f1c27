# Splicing of a two-sensor camera through the blending library stand-in, against a simulated
# device. Paths are relative to media/calibration.
pp_test(SplicingTest
  SOURCES tests/SplicingTest.cpp
  LIBS media_calibration ${CMAKE_DL_LIBS}
  LABELS calibration)
foreach(dependency Eyeweld Stillpress)
  if(TARGET ${dependency})
    add_dependencies(SplicingTest ${dependency})
  endif()
endforeach()

# Keep regions over fakes of the shape factory and the timers.
pp_test(KeepRegionTest
  SOURCES tests/KeepRegionTest.cpp
  LIBS media_overlays media_players panekit_api platform ${CMAKE_DL_LIBS})

# Free-hand labelling, picture-in-picture dragging and the magnifier over small fakes of the display
# and players and the window library stand-in.
pp_test(RegionOperationsTest
  SOURCES tests/FreeHandLabelTest.cpp tests/PipDragTest.cpp
  LIBS media_overlays panekit_api platform ${CMAKE_DL_LIBS})
if(TARGET Panekit)
  add_dependencies(RegionOperationsTest Panekit)
endif()

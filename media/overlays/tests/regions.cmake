# Free-hand labelling, picture-in-picture dragging and the magnifier over small fakes of the display
# and players and the window library stand-in.
pp_test(RegionOperationsTest
  SOURCES tests/FreeHandLabelTest.cpp tests/PipDragTest.cpp
  LIBS media_overlays panekit_api platform ${CMAKE_DL_LIBS})
if(TARGET Panekit)
  add_dependencies(RegionOperationsTest Panekit)
endif()
pp_test(MagnifierTest
  SOURCES tests/MagnifierTest.cpp
  LIBS media_overlays panekit_api reelcast_api streamformat platform ${CMAKE_DL_LIBS})
foreach(dependency Panekit Reelcast)
  if(TARGET ${dependency})
    add_dependencies(MagnifierTest ${dependency})
  endif()
endforeach()
pp_test(OSDTextTest
  SOURCES tests/OSDTextTest.cpp
  LIBS media_overlays panekit_api streamformat platform ${CMAKE_DL_LIBS})
if(TARGET Panekit)
  add_dependencies(OSDTextTest Panekit)
endif()
pp_test(SvacOsdTest
  SOURCES tests/SvacOsdTest.cpp
  LIBS media_overlays panekit_api reelcast_api streamformat platform ${CMAKE_DL_LIBS})
if(TARGET Reelcast)
  add_dependencies(SvacOsdTest Reelcast)
endif()

# Image overlays, memory drawing and the information overlay, over small fakes of the display and
# players and the window library stand-in (loaded by module name from the install folder).
pp_test(OverlayPicturesTest
  SOURCES tests/ImageOverlayTest.cpp tests/MemoryDrawTest.cpp tests/InfoOverlayTest.cpp
  LIBS media_overlays panekit_api platform ${CMAKE_DL_LIBS})
if(TARGET Panekit)
  add_dependencies(OverlayPicturesTest Panekit)
endif()

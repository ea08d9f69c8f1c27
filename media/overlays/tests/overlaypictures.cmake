# Image overlays, memory drawing and the information overlay, over small fakes of the display and
# players and the window library stand-in (loaded by module name from the install folder).
pp_test(OverlayPicturesTest
  SOURCES tests/ImageOverlayTest.cpp tests/MemoryDrawTest.cpp tests/InfoOverlayTest.cpp
  LIBS media_overlays panekit_api platform ${CMAKE_DL_LIBS})
if(TARGET Panekit)
  add_dependencies(OverlayPicturesTest Panekit)
endif()
# End to end: pictures and magnifier modes over windows without video, and the wall bound to
# another window, over each of four windows.
if(TARGET Avcore AND TARGET Panekit)
  pp_e2e_test(overlays_window_players ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/window-players.test.js)
endif()

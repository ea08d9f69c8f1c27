# Motion-detection grids and their page control, over small fakes of the display and players and the
# window library stand-in (loaded by module name from the install folder).
pp_test(MotionGridTest
  SOURCES tests/MotionGridTest.cpp
  LIBS media_overlays panekit_api platform ${CMAKE_DL_LIBS})
if(TARGET Panekit)
  add_dependencies(MotionGridTest Panekit)
endif()

# End to end: the launcher on a free port, a Node.js `ws` client as the page, the screen picture.
if(TARGET Avcore AND TARGET Panekit)
  pp_e2e_test(overlays ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/overlays.test.js)
endif()

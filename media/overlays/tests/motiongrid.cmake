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
  add_test(NAME e2e.overlays COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/overlays.test.js)
  set_tests_properties(e2e.overlays PROPERTIES
    LABELS e2e
    FIXTURES_REQUIRED e2e_node
    SKIP_RETURN_CODE 77
    TIMEOUT 120
    RESOURCE_LOCK pushport_e2e
    ENVIRONMENT "PP_OUT_DIR=${PP_OUT_DIR};NODE_PATH=${CMAKE_BINARY_DIR}/e2e/node_modules;${PP_TEST_ENVIRONMENT}")
endif()

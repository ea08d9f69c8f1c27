# The media renderers against the window library stand-in, and the media layout control over the
# multi-window display.
pp_test(MediaRenderItemsTest
  SOURCES tests/MediaRenderItemsTest.cpp
  LIBS media_overlays media_players ${CMAKE_DL_LIBS}
  LABELS overlays)
if(TARGET Panekit)
  add_dependencies(MediaRenderItemsTest Panekit)
endif()
pp_test(MediaRenderCtrlTest
  SOURCES tests/CMediaRenderCtrlTest.cpp
  LIBS media_overlays media_players ${CMAKE_DL_LIBS}
  LABELS overlays)
if(TARGET Panekit)
  add_dependencies(MediaRenderCtrlTest Panekit)
endif()

# End to end: the launcher on a free port, a Node.js `ws` client as the page, the screen picture.
if(TARGET Avcore AND TARGET Panekit)
  add_test(NAME e2e.overlays_mediawall COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/mediawall.test.js)
  set_tests_properties(e2e.overlays_mediawall PROPERTIES
    LABELS e2e
    FIXTURES_REQUIRED e2e_node
    SKIP_RETURN_CODE 77
    TIMEOUT 120
    RESOURCE_LOCK pushport_e2e
    ENVIRONMENT "PP_OUT_DIR=${PP_OUT_DIR};NODE_PATH=${CMAKE_BINARY_DIR}/e2e/node_modules;${PP_TEST_ENVIRONMENT}")
endif()

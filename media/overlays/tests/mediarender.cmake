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
  pp_e2e_test(overlays_mediawall ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/mediawall.test.js)
endif()

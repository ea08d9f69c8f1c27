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

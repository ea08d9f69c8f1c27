# The heat-map element over a video window, against the window library stand-in and the overlay
# tests' host of display fakes.
pp_test(ShapeElementTest
  SOURCES tests/CShapeEleCtrlTest.cpp
  LIBS media_analytics media_overlays panekit_api platform)
if(TARGET Panekit)
  add_dependencies(ShapeElementTest Panekit)
endif()
if(TARGET Avcore)
  pp_e2e_test(analytics_heatmap ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/heatmap.test.js)
  pp_e2e_test(analytics_heatmap_browser ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/heatmap-browser.test.js)
  pp_e2e_test(analytics_heatmap_device ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/heatmap-device.test.js)
endif()

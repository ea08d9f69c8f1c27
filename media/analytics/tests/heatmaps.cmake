# Heat pictures: the image helpers, the picture mixers and the map makers over live video.
pp_test(HeatMapImageTest
  SOURCES tests/HeatMapImageTest.cpp
  LIBS media_analytics platform)
pp_test(PicMixerTest
  SOURCES tests/CPicMixProcessTest.cpp
  LIBS media_analytics media_overlays panekit_api platform)
if(TARGET Panekit)
  add_dependencies(PicMixerTest Panekit)
endif()
pp_test(HeatMapCtrlTest
  SOURCES tests/CHeatMapCtrlTest.cpp
  LIBS media_analytics media_overlays panekit_api platform)
pp_test(AIHeatMapTest
  SOURCES tests/CAIHeatMapCtrlTest.cpp
  LIBS media_analytics media_overlays panekit_api platform)
pp_test(ActiveLevelMapTest
  SOURCES tests/CActiveLevelMapTest.cpp
  LIBS media_analytics media_overlays panekit_api platform)
if(TARGET Panekit)
  add_dependencies(ActiveLevelMapTest Panekit)
endif()
pp_test(CrowdDensityTest
  SOURCES tests/CCrowdDensityDataTest.cpp
  LIBS media_analytics platform)
if(TARGET Avcore)
  pp_e2e_test(analytics_heatmap_ai_activity ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/heatmap-ai-activity.test.js)
endif()

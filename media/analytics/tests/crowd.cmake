# The crowd-density map: its controller and overlay over the window library stand-in.
pp_test(CrowdDistriTest
  SOURCES tests/CCrowdDistriCtrlTest.cpp
  LIBS media_analytics media_overlays media_events panekit_api platform)
if(TARGET Panekit)
  add_dependencies(CrowdDistriTest Panekit)
endif()
if(TARGET Avcore)
  pp_e2e_test(analytics_crowd ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/crowd.test.js)
endif()
if(TARGET Avcore)
  pp_e2e_test(analytics_crowd_browser ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/crowd-browser.test.js)
endif()

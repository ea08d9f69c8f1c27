# Report making and the chart canvas, drawn with the window library stand-in's painter over the
# overlay tests' host of display fakes.
pp_test(ReportMakingTest
  SOURCES tests/CReportMakerCtrlTest.cpp tests/CReportBkDrawerTest.cpp tests/CCommmonReportTest.cpp
  LIBS media_analytics media_overlays panekit_api platform)
if(TARGET Panekit)
  add_dependencies(ReportMakingTest Panekit)
endif()
if(TARGET Avcore)
  pp_e2e_test(analytics_report ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/report.test.js)
endif()
if(TARGET Avcore)
  pp_e2e_test(analytics_report_browser ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/report-browser.test.js)
endif()

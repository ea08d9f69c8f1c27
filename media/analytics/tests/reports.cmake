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
  pp_e2e_test(analytics_report_workbooks ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/report-workbooks.test.js)
endif()
if(TARGET Avcore)
  pp_e2e_test(analytics_report_browser ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/report-browser.test.js)
endif()
# The spreadsheet writer stand-in the report tests load from their own folders as "Sheetio"; never
# placed into build/out.
pp_test_module(SheetioTestLibrary SOURCES tests/SheetioTestLibrary.cpp LIBS PkgConfig::JSONCPP
  DIR analytics OUTPUT_NAME Sheetio)
pp_test(SheetioLibraryTest
  SOURCES tests/SheetioLibraryTest.cpp
  LIBS media_analytics media_overlays panekit_api platform)
add_dependencies(SheetioLibraryTest SheetioTestLibrary)
target_compile_definitions(SheetioLibraryTest PRIVATE
  SHEETIO_TEST_LIBRARY="${CMAKE_BINARY_DIR}/testmods/analytics/Sheetio.so")
if(TARGET Avcore)
  pp_e2e_test(analytics_report_pictures ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/report-pictures.test.js)
endif()

# Traffic: flow workbooks, traffic reports, lane counts over live video, window buttons and the event
# picture store, over the overlay tests' host of display fakes.
pp_test(TrafficFlowDataTest
  SOURCES tests/CTrafficFlowDataHandlerTest.cpp
  LIBS media_analytics media_overlays panekit_api platform)
# One test reads a workbook written by the installed spreadsheet library back with an outside reader.
target_compile_definitions(TrafficFlowDataTest PRIVATE SHEETIO_LIBRARY="${CMAKE_BINARY_DIR}/out/Sheetio.so"
  READ_WORKBOOK="${CMAKE_SOURCE_DIR}/sheets/tests/read_workbook.py")
pp_test(TrafficReportsTest
  SOURCES tests/TrafficReportsTest.cpp
  LIBS media_analytics media_overlays panekit_api platform)
if(TARGET Panekit)
  add_dependencies(TrafficReportsTest Panekit)
endif()
# The car report through the built spreadsheet library onto a small file system.
pp_test(TrafficCarWorkbookTest
  SOURCES tests/TrafficCarWorkbookTest.cpp
  LIBS media_analytics platform_sheets platform)
target_compile_definitions(TrafficCarWorkbookTest PRIVATE SHEETIO_LIBRARY="${CMAKE_BINARY_DIR}/out/Sheetio.so"
  SHEETS_WORKBOOKS="${CMAKE_SOURCE_DIR}/sheets/tests/workbooks")
if(TARGET Sheetio)
  add_dependencies(TrafficCarWorkbookTest Sheetio)
endif()
pp_test(TrafficFlowCtrlTest
  SOURCES tests/CTrafficFlowCtrlTest.cpp
  LIBS media_analytics media_overlays panekit_api platform)
if(TARGET Panekit)
  add_dependencies(TrafficFlowCtrlTest Panekit)
endif()
pp_test(TrafficButtonsTest
  SOURCES tests/TrafficButtonsTest.cpp
  LIBS media_analytics media_overlays panekit_api platform)
pp_test(TrafficStoreTest
  SOURCES tests/CTrafficSubscribeDataStoreTest.cpp
  LIBS media_analytics media_overlays panekit_api platform)
pp_test(TrafficReceiverTest
  SOURCES tests/TrafficReceiverTest.cpp
  LIBS media_analytics media_events streamformat platform)

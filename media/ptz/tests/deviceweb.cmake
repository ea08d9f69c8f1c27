# The URL converter helpers of device web requests and their process-wide table.
pp_test(UrlConverterTest
  SOURCES tests/UrlConverterTest.cpp
  LIBS media_ptz
  LABELS ptz)
# On-screen titles, the device clock and the configuration files over client doubles and over the
# web service's real client against loopback devices that demand Digest credentials.
if(TARGET webservice_client)
  pp_test(DeviceWebTest
    SOURCES tests/CVideoWidgetConfigTest.cpp tests/CConfigFileRequestTest.cpp
    LIBS media_ptz webservice_client
    LABELS ptz)
endif()
# End to end: the launcher on a free port, a Node.js `ws` client as the page, the simulated device
# with a Node.js server as its web interface.
if(TARGET Avcore AND TARGET Devlink)
  add_test(NAME e2e.ptz_deviceweb COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/deviceweb.test.js)
  set_tests_properties(e2e.ptz_deviceweb PROPERTIES
    LABELS e2e
    FIXTURES_REQUIRED e2e_node
    SKIP_RETURN_CODE 77
    TIMEOUT 120
    RESOURCE_LOCK pushport_e2e
    ENVIRONMENT "PP_OUT_DIR=${PP_OUT_DIR};NODE_PATH=${CMAKE_BINARY_DIR}/e2e/node_modules;${PP_TEST_ENVIRONMENT}")
endif()
if(TARGET Avcore AND TARGET Devlink)
  add_test(NAME e2e.ptz_deviceweb_browser COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/deviceweb-browser.test.js)
  set_tests_properties(e2e.ptz_deviceweb_browser PROPERTIES
    LABELS e2e
    FIXTURES_REQUIRED e2e_node
    SKIP_RETURN_CODE 77
    TIMEOUT 120
    RESOURCE_LOCK pushport_e2e
    ENVIRONMENT "PP_OUT_DIR=${PP_OUT_DIR};NODE_PATH=${CMAKE_BINARY_DIR}/e2e/node_modules;${PP_TEST_ENVIRONMENT}")
endif()

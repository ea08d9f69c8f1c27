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
  pp_e2e_test(ptz_deviceweb ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/deviceweb.test.js)
  pp_e2e_test(ptz_deviceweb_browser ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/deviceweb-browser.test.js)
endif()

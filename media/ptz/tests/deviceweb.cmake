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

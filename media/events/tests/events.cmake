# Event pictures: the reception control, the event-picture receiver with its face handlers, and the
# device snapshots, against small fakes of the neighbouring sets.
pp_test(EventPicturesTest
  SOURCES tests/CLocalServerCtrlTest.cpp tests/CEventPicReceiverTest.cpp tests/CGrabFromDevCtrlTest.cpp
          tests/EventPictureRulesTest.cpp tests/FaceRegistrationTest.cpp
          tests/AlarmHandlersTest.cpp tests/EventParsersTest.cpp
  LIBS media_events streamformat platform)
# The receiver with the real device client (Devlink.so, loaded from the install folder) and the
# simulated device.
pp_test(EventsThroughDeviceTest
  SOURCES tests/ThroughDeviceClientTest.cpp
  LIBS media_events streamformat platform wirelink_api ${CMAKE_DL_LIBS})
if(TARGET Devlink)
  add_dependencies(EventsThroughDeviceTest Devlink)
endif()
if(TARGET Wirelink)
  add_dependencies(EventsThroughDeviceTest Wirelink)
endif()
# The analysis rule and event converter, its name tables and the exclude-region parsers.
pp_test(AnalyseConverterTest
  SOURCES tests/AnalyseConverterTest.cpp
  LIBS media_events)
# The per-player publishers of decoded frames and analysis data.
pp_test(PublishersTest
  SOURCES tests/PublishersTest.cpp
  LIBS media_events)

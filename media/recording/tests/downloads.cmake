# The download registry and the SDK downloads over fakes of the device client's sets.
pp_test(DownloadTest
  SOURCES tests/DownloadRecordTest.cpp tests/HttpDownloadTest.cpp
  LIBS media_recording reelcast_api streamformat)
if(TARGET Reelcast)
  add_dependencies(DownloadTest Reelcast)
endif()
# The same downloads against the device client and the simulated device.
if(TARGET Devlink)
  pp_test(DeviceDownloadTest
    SOURCES tests/DeviceDownloadTest.cpp tests/MultiRecordDownloadTest.cpp tests/PictureDownloadTest.cpp
    LIBS media_recording reelcast_api streamformat wirelink_api ${CMAKE_DL_LIBS})
  add_dependencies(DeviceDownloadTest Devlink)
  foreach(library Wirelink Reelcast)
    if(TARGET ${library})
      add_dependencies(DeviceDownloadTest ${library})
    endif()
  endforeach()
endif()
# The HTTP downloads through the web service's real client against loopback servers.
if(TARGET webservice_client)
  pp_test(HttpDownloadLoopbackTest
    SOURCES tests/HttpDownloadLoopbackTest.cpp
    LIBS media_recording webservice_client reelcast_api streamformat)
  if(TARGET Reelcast)
    add_dependencies(HttpDownloadLoopbackTest Reelcast)
  endif()
endif()

# The download registry and the SDK downloads over fakes of the device client's sets.
pp_test(DownloadTest
  SOURCES tests/DownloadRecordTest.cpp
  LIBS media_recording reelcast_api streamformat)
if(TARGET Reelcast)
  add_dependencies(DownloadTest Reelcast)
endif()

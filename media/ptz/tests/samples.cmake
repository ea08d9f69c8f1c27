# The sample library upload against the device client and the simulated device.
if(TARGET Devlink)
  pp_test(SampleLibraryTest
    SOURCES tests/ClibrarySamplesMgrTest.cpp
    LIBS media_ptz wirelink_api ${CMAKE_DL_LIBS}
    LABELS ptz)
  add_dependencies(SampleLibraryTest Devlink)
  if(TARGET Wirelink)
    add_dependencies(SampleLibraryTest Wirelink)
  endif()
endif()

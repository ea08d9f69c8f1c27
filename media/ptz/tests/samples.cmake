# The sample library upload and the work-suit registration against the device client and the simulated device.
if(TARGET Devlink)
  pp_test(SampleLibraryTest
    SOURCES tests/ClibrarySamplesMgrTest.cpp tests/CWorkSuitCompareTest.cpp
    LIBS media_ptz wirelink_api ${CMAKE_DL_LIBS}
    LABELS ptz)
  add_dependencies(SampleLibraryTest Devlink)
  if(TARGET Wirelink)
    add_dependencies(SampleLibraryTest Wirelink)
  endif()
endif()

# End to end: the launcher on a free port, a Node.js `ws` client as the page, the simulated device.
if(TARGET Avcore AND TARGET Devlink)
  pp_e2e_test(ptz_samples ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/samples.test.js)
  pp_e2e_test(ptz_worksuits ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/worksuits.test.js)
endif()

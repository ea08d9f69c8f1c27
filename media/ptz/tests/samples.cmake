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
  add_test(NAME e2e.ptz_samples COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/samples.test.js)
  set_tests_properties(e2e.ptz_samples PROPERTIES
    LABELS e2e
    FIXTURES_REQUIRED e2e_node
    SKIP_RETURN_CODE 77
    TIMEOUT 120
    RESOURCE_LOCK pushport_e2e
    ENVIRONMENT "PP_OUT_DIR=${PP_OUT_DIR};NODE_PATH=${CMAKE_BINARY_DIR}/e2e/node_modules;${PP_TEST_ENVIRONMENT}")
endif()
if(TARGET Avcore AND TARGET Devlink)
  add_test(NAME e2e.ptz_worksuits COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/worksuits.test.js)
  set_tests_properties(e2e.ptz_worksuits PROPERTIES
    LABELS e2e
    FIXTURES_REQUIRED e2e_node
    SKIP_RETURN_CODE 77
    TIMEOUT 120
    RESOURCE_LOCK pushport_e2e
    ENVIRONMENT "PP_OUT_DIR=${PP_OUT_DIR};NODE_PATH=${CMAKE_BINARY_DIR}/e2e/node_modules;${PP_TEST_ENVIRONMENT}")
endif()

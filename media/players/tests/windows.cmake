# The window model: window events, UI texts, the root window and the multi-window display, over
# the window library stand-in. Paths are relative to media/players.
pp_test(PlayersWindowsTest
  SOURCES
    tests/CWinEventManagerTest.cpp
    tests/CTranslationTableTest.cpp
    tests/CRootWindowTest.cpp
    tests/CMultiVideoDisplayTest.cpp
    tests/CTrafficInfoShowTaskTest.cpp
  LIBS media_players ${CMAKE_DL_LIBS}
  LABELS players)
if(TARGET Panekit)
  add_dependencies(PlayersWindowsTest Panekit)
endif()

# End to end: the launcher on a free port, a Node.js `ws` client as the page, the screen picture.
if(TARGET Avcore AND TARGET Panekit)
  add_test(NAME e2e.players_display COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/display.test.js)
  set_tests_properties(e2e.players_display PROPERTIES
    LABELS e2e
    FIXTURES_REQUIRED e2e_node
    SKIP_RETURN_CODE 77
    TIMEOUT 120
    RESOURCE_LOCK pushport_e2e
    ENVIRONMENT "PP_OUT_DIR=${PP_OUT_DIR};NODE_PATH=${CMAKE_BINARY_DIR}/e2e/node_modules;${PP_TEST_ENVIRONMENT}")
endif()

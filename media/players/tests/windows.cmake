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
  pp_e2e_test(players_display ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/display.test.js)
  pp_e2e_test(players_whole ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/whole.test.js)
endif()

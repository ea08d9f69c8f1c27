# The window model: window events, UI texts, the root window and the multi-window display, over
# the window library stand-in. Paths are relative to media/players.
pp_test(PlayersWindowsTest
  SOURCES
    tests/CWinEventManagerTest.cpp
    tests/CTranslationTableTest.cpp
    tests/CRootWindowTest.cpp
    tests/CMultiVideoDisplayTest.cpp
  LIBS media_players ${CMAKE_DL_LIBS}
  LABELS players)
if(TARGET Panekit)
  add_dependencies(PlayersWindowsTest Panekit)
endif()

# The play-library bridge, the sound share and the timer service.
pp_test(PlayLibraryBridgeTest
  SOURCES tests/PlayLibraryTest.cpp tests/CSoundShareTest.cpp
  LIBS media_players)
pp_test(CTimerTest
  SOURCES tests/CTimerTest.cpp
  LIBS media_players)

# The play-library bridge, the sound share and the timer service.
pp_test(PlayLibraryBridgeTest
  SOURCES tests/PlayLibraryTest.cpp tests/CSoundShareTest.cpp
  LIBS media_players)
pp_test(CTimerTest
  SOURCES tests/CTimerTest.cpp
  LIBS media_players)
# Against the play library and device SDK stand-ins, loaded by module name from the install folder.
pp_test(PlayLibraryLiveTest
  SOURCES tests/PlayLibraryLiveTest.cpp
  LIBS media_players reelcast_api wirelink_api streamformat platform)
if(TARGET Reelcast AND TARGET Wirelink)
  add_dependencies(PlayLibraryLiveTest Reelcast Wirelink)
endif()
# The timer service as the component loads it.
pp_test(AvcoreTimerTest
  SOURCES tests/AvcoreTimerTest.cpp
  LIBS media_core ${CMAKE_DL_LIBS})
add_dependencies(AvcoreTimerTest Avcore)

# The window players, the player manager, the live view and the close button.
pp_test(LivePlayersTest
  SOURCES tests/CPlayerMgrTest.cpp tests/CRealtimeStreamPlayerMgrTest.cpp tests/CPlayerCloseCtrlTest.cpp
    tests/BitRateMeterTest.cpp
  LIBS media_players)
# The live road against the play library stand-in, loaded by module name from the install folder.
pp_test(LiveRoadTest
  SOURCES tests/LiveRoadTest.cpp
  LIBS media_players reelcast_api wirelink_api streamformat)
if(TARGET Reelcast AND TARGET Wirelink)
  add_dependencies(LiveRoadTest Reelcast Wirelink)
endif()

# The window players, the player manager, the live view and the close button.
pp_test(LivePlayersTest
  SOURCES tests/CPlayerMgrTest.cpp tests/CRealtimeStreamPlayerMgrTest.cpp
  LIBS media_players)

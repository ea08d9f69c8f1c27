# Local files, pictures and sound: the local file player against the play library stand-in.
pp_test(LocalPlayerTest
  SOURCES tests/CLocalPlayerMrgTest.cpp
  LIBS media_players reelcast_api streamformat)
if(TARGET Reelcast)
  add_dependencies(LocalPlayerTest Reelcast)
endif()

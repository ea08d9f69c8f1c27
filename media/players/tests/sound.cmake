# Local files, pictures and sound: the local file player against the play library stand-in.
pp_test(LocalPlayerTest
  SOURCES tests/CLocalPlayerMrgTest.cpp
  LIBS media_players reelcast_api streamformat)
if(TARGET Reelcast)
  add_dependencies(LocalPlayerTest Reelcast)
endif()
# The picture player over the display and the window library stand-in.
pp_test(PicturePlayerTest
  SOURCES tests/CPicturePlayerTest.cpp
  LIBS media_players ${CMAKE_DL_LIBS}
  LABELS players)
if(TARGET Panekit)
  add_dependencies(PicturePlayerTest Panekit)
endif()

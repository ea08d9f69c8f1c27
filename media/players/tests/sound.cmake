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
# The audio buttons over the player manager.
pp_test(AudioControlsTest
  SOURCES tests/AudioControlsTest.cpp
  LIBS media_players)
# The talkback against the play library stand-in.
pp_test(TalkbackTest
  SOURCES tests/CG711ATalkbackTest.cpp
  LIBS media_players reelcast_api)
if(TARGET Reelcast)
  add_dependencies(TalkbackTest Reelcast)
endif()

# The digital zoom over the display, the window library and the play library stand-ins, with the
# PTZ tests' fakes of the players. Paths are relative to media/overlays.
pp_test(LocalEnlargeTest
  SOURCES tests/CLocalEnlargeCtrlTest.cpp
  LIBS media_overlays media_players reelcast_api streamformat ${CMAKE_DL_LIBS}
  LABELS overlays)
foreach(dependency Panekit Reelcast)
  if(TARGET ${dependency})
    add_dependencies(LocalEnlargeTest ${dependency})
  endif()
endforeach()

# The play-library operations of the window operations, with and without the play library stand-in
# (loaded by module name from the install folder).
pp_test(PlayLibraryOpsTest
  SOURCES tests/PlayLibraryOpsTest.cpp
  LIBS media_overlays reelcast_api streamformat platform)
if(TARGET Reelcast)
  add_dependencies(PlayLibraryOpsTest Reelcast)
endif()

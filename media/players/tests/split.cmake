# Split modes: the sub-views and their targets, the eight modes and the page's control, against the
# play library and overlay drawer stand-ins loaded by module name from the install folder.
pp_test(SplitModesTest
  SOURCES tests/CSplitModeHelperTest.cpp tests/SplitModesTest.cpp tests/CSplitModeCtrlTest.cpp
  LIBS media_players reelcast_api sketchlay_api
  LABELS players)
foreach(standin Reelcast Sketchlay)
  if(TARGET ${standin})
    add_dependencies(SplitModesTest ${standin})
  endif()
endforeach()

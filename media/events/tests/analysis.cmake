# The analysis overlay over live video: its control, the per-window overlay, its extra drawing and
# the elevator door line, with the play library and overlay drawer stand-ins loaded by module name.
pp_test(AnalysisOverlayTest
  SOURCES tests/CIVSFrameAnalyCtrlTest.cpp tests/COverlayExtraDrawTest.cpp tests/CElevatorAccessControlTest.cpp
  LIBS media_events reelcast_api sketchlay_api)
foreach(standin Reelcast Sketchlay)
  if(TARGET ${standin})
    add_dependencies(AnalysisOverlayTest ${standin})
  endif()
endforeach()

# The false-alarm review's download, capture rules and material extractor, and the object picker,
# over fakes of the web service's HTTP clients and the play library and overlay drawer stand-ins.
if(TARGET media_recording)
  pp_test(MisreportFilterTest
    SOURCES tests/MisreportFilterTest.cpp tests/ObjectPickerTest.cpp
    LIBS media_events media_recording reelcast_api streamformat)
  foreach(standin Reelcast Sketchlay)
    if(TARGET ${standin})
      add_dependencies(MisreportFilterTest ${standin})
    endif()
  endforeach()
endif()
# The segment player and the review's play, locate and capture against the play library stand-in,
# with the real player manager and live player.
if(TARGET media_recording)
  pp_test(SegmentPlayerTest
    SOURCES tests/SegmentPlayerTest.cpp
    LIBS media_events media_recording reelcast_api streamformat platform)
  if(TARGET Reelcast)
    add_dependencies(SegmentPlayerTest Reelcast)
  endif()
endif()

# The false-alarm review's download and capture rules, over fakes of the web service's HTTP clients.
if(TARGET media_recording)
  pp_test(MisreportFilterTest
    SOURCES tests/MisreportFilterTest.cpp
    LIBS media_events media_recording reelcast_api streamformat)
  if(TARGET Reelcast)
    add_dependencies(MisreportFilterTest Reelcast)
  endif()
endif()

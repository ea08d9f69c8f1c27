# PTZ steering, PTZ locate with its rectangle selector and talkback, over the display and the window
# library stand-in with fakes of the players and the device client. Paths are relative to media/ptz.
pp_test(PtzTest
  SOURCES tests/CPTZLocateTest.cpp
  LIBS media_ptz ${CMAKE_DL_LIBS}
  LABELS ptz)
if(TARGET Panekit)
  add_dependencies(PtzTest Panekit)
endif()

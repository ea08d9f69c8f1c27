# PTZ steering, PTZ locate with its rectangle selector, talkback, reaction areas and region clips, over
# the display and the window library stand-in with fakes of the players and the device client. Paths
# are relative to media/ptz.
pp_test(PtzTest
  SOURCES tests/CPTZLocateTest.cpp tests/CPTZControlTest.cpp tests/CVoiceIntercomCtrlTest.cpp
    tests/CReactAreaSelectorTest.cpp
  LIBS media_ptz reelcast_api ${CMAKE_DL_LIBS}
  LABELS ptz)
foreach(dependency Panekit Reelcast)
  if(TARGET ${dependency})
    add_dependencies(PtzTest ${dependency})
  endif()
endforeach()
# The PTZ control and the talkback against the device client and the simulated devices.
if(TARGET Devlink)
  pp_test(PtzDeviceRoadTest
    SOURCES tests/PtzDeviceRoadTest.cpp
    LIBS media_ptz wirelink_api ${CMAKE_DL_LIBS}
    LABELS ptz)
  add_dependencies(PtzDeviceRoadTest Devlink)
  if(TARGET Wirelink)
    add_dependencies(PtzDeviceRoadTest Wirelink)
  endif()
endif()

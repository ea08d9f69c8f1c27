# The aiming grid over the display and the window library stand-in, beside PTZ locate, with the
# fakes of the PTZ tests behind the players and the device.
if(TARGET media_ptz)
  pp_test(GridShapeDisplayTest
    SOURCES tests/CGridShapeDisplayTest.cpp
    LIBS media_overlays media_ptz ${CMAKE_DL_LIBS}
    LABELS overlays)
  if(TARGET Panekit)
    add_dependencies(GridShapeDisplayTest Panekit)
  endif()
endif()

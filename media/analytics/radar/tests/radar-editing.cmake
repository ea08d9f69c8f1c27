# The radar map editors: the clipping box and upload, the scale line, the radar-PTZ points and the
# radar-video outline, over display, player and device fakes with the real map control.
pp_test(RadarEditingTest
  SOURCES tests/CRadarMapClippingBoxTest.cpp tests/CRadarPixelLineCtrlTest.cpp
    tests/CRadarPtzCalibrationCtrlTest.cpp tests/CRadarHeatMapCtrlTest.cpp
  LIBS media_radar platform)

# Heat pictures: the image helpers, the picture mixers and the map makers over live video.
pp_test(HeatMapImageTest
  SOURCES tests/HeatMapImageTest.cpp
  LIBS media_analytics platform)

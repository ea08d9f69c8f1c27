# Every reader of a path's extension or stem, on paths whose folders hold dots. Paths are relative
# to media/calibration.
pp_test(PathReadersTest
  SOURCES tests/PathReadersTest.cpp
  LIBS media_calibration media_analytics sheets_core foundation
  LABELS calibration)

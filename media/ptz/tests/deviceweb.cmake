# The URL converter helpers of device web requests and their process-wide table.
pp_test(UrlConverterTest
  SOURCES tests/UrlConverterTest.cpp
  LIBS media_ptz
  LABELS ptz)

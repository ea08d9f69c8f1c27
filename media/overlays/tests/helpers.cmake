# The helpers every window operation shares: the latest-value ring, the point clamp, and the
# window-event priorities the operators bid with.
pp_test(WindowOperationHelpersTest
  SOURCES tests/CLatestValueRingTest.cpp tests/ClampPointToRectTest.cpp
          tests/WinEventPriorityTest.cpp
  LIBS media_overlays)

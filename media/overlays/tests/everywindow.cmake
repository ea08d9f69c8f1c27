# End to end: every overlay drawn over a window shows on that window, over each of four live windows.
if(TARGET Avcore AND TARGET Panekit)
  pp_e2e_test(overlays_every_window ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/every-window.test.js)
  # Eleven overlays over four windows, each through three relayouts: three times the usual time.
  math(EXPR every_window_limit "${PP_E2E_TIMEOUT} * 3")
  math(EXPR every_window_deadline "${every_window_limit} - 10")
  set_tests_properties(e2e.overlays_every_window PROPERTIES TIMEOUT ${every_window_limit})
  set_property(TEST e2e.overlays_every_window APPEND PROPERTY ENVIRONMENT "PP_E2E_DEADLINE_S=${every_window_deadline}")
endif()
# End to end: a picture-in-picture inset dragged with the mouse moves with it on the screen.
if(TARGET Avcore AND TARGET Panekit)
  pp_e2e_test(overlays_pip_drag ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/pip-drag.test.js)
endif()

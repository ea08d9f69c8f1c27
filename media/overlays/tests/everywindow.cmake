# End to end: every overlay drawn over a window shows on that window, over each of four live windows.
if(TARGET Avcore AND TARGET Panekit)
  # Twelve overlays over each window through three relayouts: the top row's windows in one run, the
  # bottom row's in another, each given three times the usual time.
  math(EXPR every_window_limit "${PP_E2E_TIMEOUT} * 3")
  math(EXPR every_window_deadline "${every_window_limit} - 10")
  foreach(row IN ITEMS "top;0,1" "bottom;2,3")
    list(GET row 0 part)
    list(GET row 1 nodes)
    pp_e2e_test(overlays_every_window_${part} ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/every-window.test.js)
    set_tests_properties(e2e.overlays_every_window_${part} PROPERTIES TIMEOUT ${every_window_limit})
    set_property(TEST e2e.overlays_every_window_${part} APPEND PROPERTY ENVIRONMENT
                 "PP_E2E_DEADLINE_S=${every_window_deadline};PP_EVERY_WINDOW_NODES=${nodes}")
  endforeach()
endif()
# End to end: a picture-in-picture inset dragged with the mouse moves with it on the screen.
if(TARGET Avcore AND TARGET Panekit)
  pp_e2e_test(overlays_pip_drag ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/pip-drag.test.js)
endif()

# End to end: every overlay drawn over a window shows on that window, over each of four live windows.
if(TARGET Avcore AND TARGET Panekit)
  pp_e2e_test(overlays_every_window ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/every-window.test.js)
endif()
# End to end: a picture-in-picture inset dragged with the mouse moves with it on the screen.
if(TARGET Avcore AND TARGET Panekit)
  pp_e2e_test(overlays_pip_drag ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/pip-drag.test.js)
endif()

# End to end: the magnifier and free-hand labelling of a live window, driven by the mouse on the
# screen, in a fresh session and after the other window tools.
if(TARGET Avcore AND TARGET Panekit)
  pp_e2e_test(magnifier ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/magnifier.test.js)
endif()

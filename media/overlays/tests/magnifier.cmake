# End to end: the magnifier and free-hand labelling of a live window, driven by the mouse on the
# screen, in a fresh session and after the other window tools.
if(TARGET Avcore AND TARGET Panekit)
  pp_e2e_test(magnifier ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/magnifier.test.js)
endif()
# End to end: pens, markers and radii far beyond any window leave the launcher answering.
if(TARGET Avcore AND TARGET Panekit)
  pp_e2e_test(overlays_huge_pens ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/huge-pens.test.js)
endif()

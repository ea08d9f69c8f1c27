# Automatic point-matching calibration against a simulated dome, scripted frames and a scripted
# matching program. Paths are relative to media/calibration.
add_executable(MatchTestPairfinder tests/MatchTestPairfinder.cpp)
target_link_libraries(MatchTestPairfinder PRIVATE foundation_filemap)
set_target_properties(MatchTestPairfinder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
pp_test(AutoCalibrationTest
  SOURCES tests/AutoCalibrationTest.cpp
  LIBS media_calibration ${CMAKE_DL_LIBS}
  LABELS calibration
  # Its stand-in program is named Pairfinder, and every run over that program's own channel ends
  # the running programs of the name first.
  LOCK matching_helper_channels)
target_compile_definitions(AutoCalibrationTest PRIVATE MATCH_TEST_PROGRAM="$<TARGET_FILE:MatchTestPairfinder>")
add_dependencies(AutoCalibrationTest MatchTestPairfinder)

# Panorama joining against a simulated device and a scripted panorama program. Paths are relative
# to media/calibration.
add_executable(JoinTestStitchery tests/JoinTestStitchery.cpp)
target_link_libraries(JoinTestStitchery PRIVATE foundation_filemap PkgConfig::JSONCPP)
set_target_properties(JoinTestStitchery PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
pp_test(JoiningTest
  SOURCES tests/JoiningTest.cpp
  LIBS media_calibration ${CMAKE_DL_LIBS}
  LABELS calibration
  # Its stand-in program is named Stitchery, and every run over that program's own channel ends
  # the running programs of the name first.
  LOCK matching_helper_channels)
target_compile_definitions(JoiningTest PRIVATE JOIN_TEST_PROGRAM="$<TARGET_FILE:JoinTestStitchery>")
add_dependencies(JoiningTest JoinTestStitchery)
if(TARGET Stillpress)
  add_dependencies(JoiningTest Stillpress)
endif()

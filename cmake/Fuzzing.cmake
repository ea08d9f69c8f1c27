# Fuzz targets. Under clang they are libFuzzer binaries with ASan and UBSan; under g++ the same
# target links the replay driver (framework/fuzz/FuzzReplayMain.cpp), which replays the seeds and
# then mutates them. Each target gets two tests:
#   <name>.seeds  (label unit)  replays the seed corpus, in every default test run;
#   <name>.run    (label fuzz)  fuzzes for PP_FUZZ_SECONDS; new inputs libFuzzer finds go to
#                               build/fuzz-found/<name>, a crashing one to build/fuzz-found/<name>-crash-*,
#                               never into the committed seeds.
# pp_fuzz_target(<name> SOURCES ... LIBS ... CORPUS <seed folder> [COVERAGE_OF <library> ...])
# COVERAGE_OF compiles a library's sources into the libFuzzer target, so that the fuzzer sees their
# coverage.
include_guard(GLOBAL)

set(PP_FUZZ_SECONDS 60 CACHE STRING "How long each fuzz target runs in its fuzz-labelled test, in seconds")

# `fuzz` builds every fuzz target (make fuzz).
if(NOT TARGET fuzz)
  add_custom_target(fuzz)
endif()

function(pp_fuzz_target name)
  cmake_parse_arguments(FUZZ "" "CORPUS" "SOURCES;LIBS;COVERAGE_OF" ${ARGN})
  add_executable(${name} ${FUZZ_SOURCES})
  add_dependencies(fuzz ${name})
  # Drivers name the helpers they share (platform/RunFolder.h) from the source root.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${FUZZ_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(found ${CMAKE_BINARY_DIR}/fuzz-found/${name})
  file(MAKE_DIRECTORY ${found})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    foreach(library ${FUZZ_COVERAGE_OF})
      get_target_property(sources ${library} SOURCES)
      get_target_property(folder ${library} SOURCE_DIR)
      list(TRANSFORM sources PREPEND ${folder}/)
      target_sources(${name} PRIVATE ${sources})
    endforeach()
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    set(replay -runs=0 ${FUZZ_CORPUS})
    set(run -max_total_time=${PP_FUZZ_SECONDS} -max_len=70000 -artifact_prefix=${found}- ${found} ${FUZZ_CORPUS})
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/framework/fuzz/FuzzReplayMain.cpp)
    set(replay ${FUZZ_CORPUS})
    set(run -seconds=${PP_FUZZ_SECONDS} ${FUZZ_CORPUS})
  endif()
  add_test(NAME ${name}.seeds COMMAND ${name} ${replay})
  set_tests_properties(${name}.seeds PROPERTIES LABELS unit ENVIRONMENT "${PP_TEST_ENVIRONMENT}")
  add_test(NAME ${name}.run COMMAND ${name} ${run})
  math(EXPR limit "${PP_FUZZ_SECONDS} + 120")
  set_tests_properties(${name}.run PROPERTIES LABELS fuzz TIMEOUT ${limit} ENVIRONMENT "${PP_TEST_ENVIRONMENT}")
endfunction()

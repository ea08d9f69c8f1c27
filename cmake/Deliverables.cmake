# Helpers that place deliverables as the install folder expects them.

# pp_module(<Name> SOURCES ... [LIBS ...] [SDKSHELF]): a shared library <Name>.so (no "lib" prefix)
# in the install folder, or in its Sdkshelf/ subfolder.
function(pp_module name)
  cmake_parse_arguments(ARG "SDKSHELF" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set(dir ${PP_OUT_DIR})
  if(ARG_SDKSHELF)
    set(dir ${PP_SDKSHELF_DIR})
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${dir})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  # A library built with the module entry is a component the hosts' module scan loads: the
  # install's list of them lets a host name one that is missing.
  if("${ARG_SOURCES};${ARG_LIBS}" MATCHES "foundation_module_entry")
    set_property(GLOBAL APPEND PROPERTY PP_COMPONENT_LIBRARIES ${name})
  endif()
endfunction()

# pp_program(<Name> SOURCES ... [LIBS ...]): a program in the install folder.
function(pp_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PP_OUT_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# Tests keep out of the user's folders: each runs with a home, data, configuration, named-object and
# GoogleTest temporary folder below build/test-home/ (add_test callers pass PP_TEST_ENVIRONMENT as
# ENVIRONMENT), so two build trees testing at once never share a file.
set(PP_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${PP_TEST_HOME}/home ${PP_TEST_HOME}/data ${PP_TEST_HOME}/config ${PP_TEST_HOME}/objects
  ${PP_TEST_HOME}/tmp)
set(PP_TEST_ENVIRONMENT
  TEST_TMPDIR=${PP_TEST_HOME}/tmp
  HOME=${PP_TEST_HOME}/home
  XDG_DATA_HOME=${PP_TEST_HOME}/data
  XDG_CONFIG_HOME=${PP_TEST_HOME}/config
  PP_NAMED_OBJECTS_DIR=${PP_TEST_HOME}/objects)
# Under the sanitizers dlopen is intercepted, and the loader then looks for a bare file name on the
# interceptor's paths instead of those of the library that asked (whose run path holds the install
# folder): the install folders go on the search path, where the run path would have found them.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  list(APPEND PP_TEST_ENVIRONMENT LD_LIBRARY_PATH=${PP_OUT_DIR}:${PP_SDKSHELF_DIR})
endif()
# ThreadSanitizer leaves out only what tools/tsan.supp names (races inside the C library).
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[a-z,]*thread")
  list(APPEND PP_TEST_ENVIRONMENT TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/tsan.supp)
endif()

# Test code carries line tables only: full debug information costs a third of a test's compile time,
# and the deliverables it links keep theirs.
set(PP_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo>:-g1>)

# A test started by hand, without CTest's PP_OUT_DIR, takes this build's install folder.
add_library(pp_test_install_folder OBJECT ${CMAKE_SOURCE_DIR}/tests/support/DefaultInstallFolder.cpp)
target_compile_definitions(pp_test_install_folder PRIVATE PP_DEFAULT_OUT_DIR="${PP_OUT_DIR}")

# pp_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [LOCK <resource>]): a GoogleTest binary
# registered with CTest.
function(pp_test name)
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PP_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} pp_test_install_folder GTest::gtest GTest::gmock GTest::gtest_main
    Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The discovered tests' properties pass through a generated script as a flat list, where a list
  # value would swallow the properties after it: each test carries one label, its folder's or "unit",
  # and the test folders come through `env`, which runs both the listing and every test.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${PP_TEST_ENVIRONMENT}")
  set(label unit)
  if(ARG_LABELS)
    list(GET ARG_LABELS 0 label)
  endif()
  # LOCK names a resource the cases hold while they run, so they never run beside other holders.
  set(lock "")
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "PP_OUT_DIR=${PP_OUT_DIR}" LABELS ${label} ${lock})
endfunction()

# pp_test_module(<name> SOURCES ... [LIBS ...] [DIR <sub>]): a small shared library that tests load
# as a component or outside library; placed under build/testmods/<DIR>.
function(pp_test_module name)
  cmake_parse_arguments(ARG "" "DIR;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PP_TEST_COMPILE_OPTIONS})
  set(out ${name})
  if(ARG_OUTPUT_NAME)
    set(out ${ARG_OUTPUT_NAME})
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${out}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testmods/${ARG_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# pp_e2e_test(<name> <script>): the Node.js end-to-end test e2e.<name>. It needs the Node packages
# that the e2e_node fixture installs, runs alone among the end-to-end tests (one launcher at a time)
# and is skipped (exit 77) while something it drives is not built, or when node is not installed.
find_program(PP_NODE_EXECUTABLE node)
# Against a sanitized launcher (make asan, make tsan) a test has three times the time and its limits
# on answer times are three times as long, the launcher has 60 s to end (its leak check runs at
# exit), and a sanitizer report fails the test.
set(PP_E2E_TIMEOUT 120)
set(PP_E2E_ENVIRONMENT "")
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  set(PP_E2E_TIMEOUT 360)
  set(PP_E2E_ENVIRONMENT "PP_E2E_DEADLINE_S=350;PP_E2E_STOP_S=60;PP_E2E_SLOWDOWN=3;")
  # Under the leak checker the launcher keeps every library it loads mapped to the end, so that its
  # leak report names the functions of a component or stand-in (an unloaded library's frames have
  # no names).
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[a-z,]*address")
    string(APPEND PP_E2E_ENVIRONMENT "PP_KEEP_LIBRARIES_LOADED=1;")
    # The leak checker of this toolchain faults on the dynamic thread-local blocks of libraries
    # loaded later (components and stand-ins with thread-local data) and ends with "LeakSanitizer
    # has encountered a fatal error" instead of checking: the runtime's known work-around leaves
    # __tls_get_addr alone, so that the check runs.
    string(APPEND PP_E2E_ENVIRONMENT "ASAN_OPTIONS=intercept_tls_get_addr=0;")
  endif()
  # ThreadSanitizer maps shadow memory beside every byte the launcher touches: what a test sees its
  # memory grow by is about three times what the launcher keeps, so its bounds on growth are four
  # times as large. It also checks every memory access, so the launcher's own work takes 10
  # to 30 times its release time (a window's creation: 20-50 ms, 600-900 ms under it; a relayout
  # of four windows with their overlays about 100 ms, over 3 s): the component thread's budget per
  # task is ten times what the slowdown alone gives.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[a-z,]*thread")
    string(APPEND PP_E2E_ENVIRONMENT "PP_E2E_MEMORY_FACTOR=4;PP_E2E_COMPUTE_FACTOR=10;")
  endif()
endif()
function(pp_e2e_test name script)
  if(PP_NODE_EXECUTABLE)
    set(node ${PP_NODE_EXECUTABLE})
  else()
    set(node sh -c "echo 'SKIPPED: node is not installed'; exit 77" --)
  endif()
  add_test(NAME e2e.${name} COMMAND ${node} ${script})
  set_tests_properties(e2e.${name} PROPERTIES
    LABELS e2e
    FIXTURES_REQUIRED e2e_node
    SKIP_RETURN_CODE 77
    TIMEOUT ${PP_E2E_TIMEOUT}
    RESOURCE_LOCK pushport_e2e
    ENVIRONMENT "PP_OUT_DIR=${PP_OUT_DIR};PP_TEST_BIN_DIR=${CMAKE_BINARY_DIR}/tests;NODE_PATH=${CMAKE_BINARY_DIR}/e2e/node_modules;${PP_E2E_ENVIRONMENT}${PP_TEST_ENVIRONMENT}")
endfunction()

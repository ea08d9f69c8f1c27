# The window library's drawing objects as window operations use them, against its stand-in.
pp_test(WindowLibraryOpsTest
  SOURCES tests/WindowLibraryOpsTest.cpp
  LIBS media_overlays panekit_api platform)
if(TARGET Panekit)
  add_dependencies(WindowLibraryOpsTest Panekit)
endif()

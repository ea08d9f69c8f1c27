# Point temperature and the serial pass-through against the device client and the simulated device,
# with the window fakes of the overlays' tests.
if(TARGET Devlink)
  pp_test(DeviceFeatureTest
    SOURCES tests/CRandomPointTemperTest.cpp tests/CTransComConfigTest.cpp
    LIBS media_ptz wirelink_api panekit_api platform ${CMAKE_DL_LIBS}
    LABELS ptz)
  add_dependencies(DeviceFeatureTest Devlink)
  if(TARGET Wirelink)
    add_dependencies(DeviceFeatureTest Wirelink)
  endif()
endif()

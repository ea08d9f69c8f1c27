#pragma once
// "Original": the camera's circular picture as it is. The mode neither draws nor follows the mouse;
// it destroys itself when it is detached.
#include "fisheye/CFisheyeMode.h"

namespace Fisheye {

class CBkOriginal : public CFisheyeMode {
  public:
    using CFisheyeMode::CFisheyeMode;
    void Attach() override {}
    void Detach() override { delete this; }
    const char* GetName() const override { return "BkOriginal"; }
    int GetModeCode() const override { return 1; }
    int GetInstallMode() const override { return 1; }
};

}  // namespace Fisheye

#pragma once
// "FtOriginal": the camera's original picture as it comes; the mode neither draws nor takes the mouse.
#include "fisheye/CFisheyeMode.h"

namespace Fisheye {

class CFtOriginal : public CFisheyeMode {
  public:
    using CFisheyeMode::CFisheyeMode;
    void Attach() override {}
    void Detach() override { delete this; }
    const char* GetName() const override { return "FtOriginal"; }
};

}  // namespace Fisheye
